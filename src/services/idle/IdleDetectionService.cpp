#include "IdleDetectionService.h"

#include "platform/IdleTimeReader.h"
#include "services/notifications/NotificationService.h"

namespace lumetra {

IdleDetectionService::IdleDetectionService(Clock& clock, ReaderFactory makeReader,
                                           NotificationService& notifications,
                                           StateCallback onStateChange, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_makeReader(std::move(makeReader))
    , m_notifications(notifications)
    , m_onStateChange(std::move(onStateChange)) {}

IdleDetectionService::~IdleDetectionService() { stop(); }

// Placeholder until the detector lands: starts nothing, so no idle session is ever opened.
QCoro::Task<void> IdleDetectionService::start() { co_return; }

void IdleDetectionService::stop() {
    m_pollTimer.cancel();
    m_graceTimer.cancel();
}

} // namespace lumetra
