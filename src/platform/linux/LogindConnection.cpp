#include "LogindConnection.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QPointer>
#include <qcoro/qcorodbus.h>
#include <unistd.h>

namespace lumetra {

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
constexpr int kCallTimeoutMs = 5000;

QString service() {
    return QString::fromLatin1(LogindConnection::kService);
}

} // namespace

LogindConnection::LogindConnection(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus)) {}

QCoro::Task<bool> LogindConnection::connectToManager() {
    if (!m_bus.isConnected()) {
        m_lastError = QStringLiteral("no system bus (%1)").arg(m_bus.lastError().message());
        co_return false;
    }
    QPointer<LogindConnection> self(this);
    const QDBusConnection bus = m_bus;
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << service();
    const QDBusMessage reply = co_await bus.asyncCall(ask, kCallTimeoutMs);
    if (!self) {
        co_return false;
    }
    if (reply.type() != QDBusMessage::ReplyMessage || !reply.arguments().value(0).toBool()) {
        m_lastError = reply.type() == QDBusMessage::ErrorMessage
                          ? reply.errorMessage()
                          : QStringLiteral("%1 is not on the system bus").arg(service());
        co_return false;
    }
    if (!m_subscribed) {
        m_subscribed =
            m_bus.connect(service(), kPath, kManager, QStringLiteral("PrepareForSleep"), this,
                          SLOT(onPrepareForSleep(bool))) &&
            m_bus.connect(service(), kPath, kManager, QStringLiteral("PrepareForShutdown"), this,
                          SLOT(onPrepareForShutdown(bool)));
    }
    co_return m_subscribed;
}

QCoro::Task<std::unique_ptr<InhibitorLock>> LogindConnection::inhibit(QString what, QString why) {
    const QDBusConnection bus = m_bus;
    QDBusMessage call =
        QDBusMessage::createMethodCall(service(), kPath, kManager, QStringLiteral("Inhibit"));
    call << what << QStringLiteral("Lumetra Time Tracking Agent") << why << QStringLiteral("delay");
    const QDBusMessage reply = co_await bus.asyncCall(call, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        co_return std::unique_ptr<InhibitorLock>();
    }
    const auto descriptor = reply.arguments().value(0).value<QDBusUnixFileDescriptor>();
    if (!descriptor.isValid()) {
        co_return std::unique_ptr<InhibitorLock>();
    }
    // The descriptor object closes its own copy; the lock keeps one of its own.
    co_return std::make_unique<InhibitorLock>(::dup(descriptor.fileDescriptor()));
}

QCoro::Task<std::optional<qint64>> LogindConnection::inhibitDelayMaxMs() {
    const QDBusConnection bus = m_bus;
    QDBusMessage get = QDBusMessage::createMethodCall(
        service(), kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kManager << QStringLiteral("InhibitDelayMaxUSec");
    const QDBusMessage reply = co_await bus.asyncCall(get, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        co_return std::nullopt;
    }
    const QVariant value = reply.arguments().value(0).value<QDBusVariant>().variant();
    bool ok = false;
    const qulonglong usec = value.toULongLong(&ok);
    if (!ok) {
        co_return std::nullopt;
    }
    co_return static_cast<qint64>(usec / 1000);
}

void LogindConnection::onPrepareForSleep(bool start) {
    Q_EMIT prepareForSleep(start);
}

void LogindConnection::onPrepareForShutdown(bool start) {
    Q_EMIT prepareForShutdown(start);
}

} // namespace lumetra
