#pragma once

#include "platform/DesktopNotifier.h"

namespace lumetra {

class TrayService;

// Notifications as the tray icon's message balloon, where the system has no notification
// service of its own that the agent speaks to. Shows nothing while there is no tray icon.
class TrayBalloonNotifier final : public DesktopNotifier {
public:
    explicit TrayBalloonNotifier(TrayService& tray)
        : m_tray(tray) {}

    void show(const QString& title, const QString& body) override;

private:
    TrayService& m_tray;
};

} // namespace lumetra
