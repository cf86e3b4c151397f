#pragma once

#include "services/notifications/NotificationService.h"

#include <QDBusConnection>
#include <QString>

namespace lumetra {

// Desktop notifications through the session bus's notification server. A desktop without
// one shows nothing; the agent carries on either way.
class FreedesktopNotificationService final : public NotificationService {
public:
    static constexpr auto kApplicationName = "Lumetra Time Tracking Agent";

    explicit FreedesktopNotificationService(QDBusConnection bus = QDBusConnection::sessionBus());

    void showIdleWarning() override;
    void showIdleSessionStarted() override;
    void showWorkResumed() override;

private:
    void show(const QString& title, const QString& body);

    QDBusConnection m_bus;
};

} // namespace lumetra
