#include "FreedesktopNotificationService.h"

#include "services/notifications/NotificationTexts.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>

namespace lumetra {

namespace texts = notification_texts;

FreedesktopNotificationService::FreedesktopNotificationService(QDBusConnection bus)
    : m_bus(std::move(bus)) {}

void FreedesktopNotificationService::showIdleWarning() {
    show(texts::kIdleWarningTitle, texts::kIdleWarningBody);
}

void FreedesktopNotificationService::showIdleSessionStarted() {
    show(texts::kIdleStartedTitle, texts::kIdleStartedBody);
}

void FreedesktopNotificationService::showWorkResumed() {
    show(texts::kWorkResumedTitle, texts::kWorkResumedBody);
}

void FreedesktopNotificationService::show(const QString& title, const QString& body) {
    if (!m_bus.isConnected()) {
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // app name, replaces id (0: a new one), icon, summary, body, actions, hints, timeout (-1:
    // the server's default).
    call << QString::fromLatin1(kApplicationName) << 0U << QString() << title << body
         << QStringList() << QVariantMap() << -1;
    // Nobody waits for the answer: a missing notification server must never hold tracking up.
    m_bus.asyncCall(call);
}

} // namespace lumetra
