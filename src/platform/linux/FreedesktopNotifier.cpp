#include "FreedesktopNotifier.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDebug>
#include <QVariantMap>
#include <qcoro/qcorodbus.h>

namespace lumetra {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// The "image-data" hint: width, height, row stride, alpha, bits per sample, channels, bytes.
struct NotificationImage {
    QImage image;
};

QDBusArgument& operator<<(QDBusArgument& argument, const NotificationImage& icon) {
    const QImage rgba = icon.image.convertToFormat(QImage::Format_RGBA8888);
    argument.beginStructure();
    argument << rgba.width() << rgba.height() << int(rgba.bytesPerLine()) << true << 8 << 4
             << QByteArray(reinterpret_cast<const char*>(rgba.constBits()),
                           static_cast<qsizetype>(rgba.sizeInBytes()));
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, NotificationImage& /*icon*/) {
    // Only ever sent.
    return argument;
}

} // namespace

} // namespace lumetra

Q_DECLARE_METATYPE(lumetra::NotificationImage)

namespace lumetra {

FreedesktopNotifier::FreedesktopNotifier(QDBusConnection bus, QImage icon)
    : m_bus(std::move(bus)) {
    if (!icon.isNull()) {
        qDBusRegisterMetaType<NotificationImage>();
        m_hints.insert(QStringLiteral("image-data"),
                       QVariant::fromValue(NotificationImage{std::move(icon)}));
    }
}

QCoro::Task<void> FreedesktopNotifier::init(QDBusConnection bus) {
    QString problem;
    if (!bus.isConnected()) {
        problem = QStringLiteral("no session bus");
    } else {
        const QDBusMessage ask = QDBusMessage::createMethodCall(
            kService, kPath, kService, QStringLiteral("GetServerInformation"));
        const QDBusMessage reply = co_await bus.asyncCall(ask, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            problem = reply.errorMessage();
        }
    }
    if (!problem.isEmpty()) {
        qInfo().noquote() << QStringLiteral("[Notifications] No notification service on this "
                                            "desktop (%1): idle notices are not shown")
                                 .arg(problem);
    }
}

void FreedesktopNotifier::show(const QString& title, const QString& body) {
    if (!m_bus.isConnected()) {
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    // app name, replaces id (0: a new one), icon, summary, body, actions, hints, timeout (-1:
    // the server's default).
    call << QString::fromLatin1(kApplicationName) << 0U << QString() << title << body
         << QStringList() << m_hints << -1;
    // Nobody waits for the answer: a missing notification server must never hold tracking up.
    m_bus.asyncCall(call);
}

} // namespace lumetra
