#include "LinuxDesktopPlatform.h"

#include "LogindShutdownWatcher.h"
#include "SignalBridge.h"
#include "core/utils/Detached.h"
#include "platform/linux/FreedesktopNotifier.h"
#include "platform/linux/LogindConnection.h"
#include "services/idle/SleepWatcher.h"

namespace lumetra {

std::unique_ptr<DesktopPlatform> DesktopPlatform::create(ShutdownService& shutdown,
                                                         DesktopSessionWatcher& session) {
    return std::make_unique<LinuxDesktopPlatform>(shutdown, session);
}

LinuxDesktopPlatform::LinuxDesktopPlatform(ShutdownService& shutdown,
                                           DesktopSessionWatcher& session)
    : m_logind(std::make_shared<LogindConnection>())
    , m_signals(std::make_unique<SignalBridge>())
    , m_shutdownWatcher(std::make_unique<LogindShutdownWatcher>(shutdown, session, m_logind))
    , m_sleep(std::make_unique<SleepWatcher>(m_logind)) {}

LinuxDesktopPlatform::~LinuxDesktopPlatform() = default;

void LinuxDesktopPlatform::start(std::function<void()> terminate) {
    m_signals->install();
    // A second signal finds the sequence running and changes nothing.
    QObject::connect(m_signals.get(), &SignalBridge::terminationRequested, m_signals.get(),
                     [terminate = std::move(terminate)] { terminate(); });
    runDetached(m_shutdownWatcher->start(), QStringLiteral("LogindShutdownWatcher.start"));
    runDetached(m_sleep->start(), QStringLiteral("SleepWatcher.start"));
}

void LinuxDesktopPlatform::sessionStateChanged(bool workOpen, bool anyOpen) {
    m_sleep->setSessionState(workOpen, anyOpen);
    m_shutdownWatcher->setTracking(anyOpen);
}

SleepNotice* LinuxDesktopPlatform::sleepNotice() {
    return m_sleep.get();
}

std::unique_ptr<DesktopNotifier> LinuxDesktopPlatform::createNotifier(const QImage& icon) {
    return std::make_unique<FreedesktopNotifier>(QDBusConnection::sessionBus(), icon);
}

QCoro::Task<void> LinuxDesktopPlatform::initNotifications() {
    return FreedesktopNotifier::init();
}

} // namespace lumetra
