#pragma once

#include "NotificationService.h"

#include <memory>

namespace lumetra {

class DesktopNotifier;

// The agent's notifications, in its own words, shown by the desktop's notifier.
class DesktopNotificationService final : public NotificationService {
public:
    explicit DesktopNotificationService(std::unique_ptr<DesktopNotifier> notifier);
    ~DesktopNotificationService() override;
    Q_DISABLE_COPY_MOVE(DesktopNotificationService)

    void showIdleWarning() override;
    void showIdleSessionStarted() override;
    void showWorkResumed() override;

private:
    std::unique_ptr<DesktopNotifier> m_notifier;
};

} // namespace lumetra
