#include "DesktopNotificationService.h"

#include "NotificationTexts.h"
#include "platform/DesktopNotifier.h"

namespace lumetra {

namespace texts = notification_texts;

DesktopNotificationService::DesktopNotificationService(std::unique_ptr<DesktopNotifier> notifier)
    : m_notifier(std::move(notifier)) {}

DesktopNotificationService::~DesktopNotificationService() = default;

void DesktopNotificationService::showIdleWarning() {
    m_notifier->show(texts::kIdleWarningTitle, texts::kIdleWarningBody);
}

void DesktopNotificationService::showIdleSessionStarted() {
    m_notifier->show(texts::kIdleStartedTitle, texts::kIdleStartedBody);
}

void DesktopNotificationService::showWorkResumed() {
    m_notifier->show(texts::kWorkResumedTitle, texts::kWorkResumedBody);
}

} // namespace lumetra
