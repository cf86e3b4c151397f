#include "DBusIdleTimeReader.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <limits>
#include <qcoro/qcorodbus.h>
#include <stdexcept>

namespace lumetra {

namespace {

[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

qint64 millisecondsFrom(const QDBusMessage& reply, const QString& what) {
    const QVariant value = reply.arguments().value(0);
    switch (value.metaType().id()) {
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        const qulonglong ms = value.toULongLong();
        constexpr auto max = static_cast<qulonglong>(std::numeric_limits<qint64>::max());
        return static_cast<qint64>(qMin(ms, max));
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toLongLong();
    default:
        fail(QStringLiteral("%1 answered '%2' instead of a number of milliseconds")
                 .arg(what, reply.signature()));
    }
}

} // namespace

DBusIdleTimeReader::DBusIdleTimeReader(Endpoint endpoint, QDBusConnection bus)
    : m_endpoint(std::move(endpoint))
    , m_bus(std::move(bus)) {}

QCoro::Task<void> DBusIdleTimeReader::initialise() {
    // One reading proves the service is there and implements the method.
    co_await idleMilliseconds();
}

QCoro::Task<qint64> DBusIdleTimeReader::idleMilliseconds() {
    // Copies: the reader may be destroyed while the call is out.
    const QDBusConnection bus = m_bus;
    const QString service = m_endpoint.service;
    const QString method = m_endpoint.method;
    if (!bus.isConnected()) {
        fail(QStringLiteral("no session bus to ask for %1 (%2)")
                 .arg(service, bus.lastError().message()));
    }
    const QDBusMessage request = QDBusMessage::createMethodCall(
        m_endpoint.service, m_endpoint.path, m_endpoint.interface, m_endpoint.method);
    QDBusPendingCall call = bus.asyncCall(request, kCallTimeoutMs);
    const QDBusMessage reply = co_await call;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        if (reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown")) {
            fail(QStringLiteral("the session bus has no %1").arg(service));
        }
        fail(QStringLiteral("%1 did not answer %2: %3")
                 .arg(service, method,
                      reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage()));
    }
    co_return millisecondsFrom(reply, service + u'.' + method);
}

} // namespace lumetra
