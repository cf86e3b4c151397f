#include "DesktopIntegration.h"

#include "DesktopSessionWatcher.h"
#include "SignalBridge.h"
#include "core/utils/Detached.h"
#include "platform/linux/LogindConnection.h"
#include "services/idle/SleepWatcher.h"
#include "services/shutdown/ShutdownService.h"
#include "services/tray/TrayService.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace lumetra {

DesktopIntegration::DesktopIntegration(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
    , m_logind(std::make_shared<LogindConnection>())
    , m_tray(std::make_unique<TrayService>(m_deps.shutdown, m_deps.showWindow))
    , m_signals(std::make_unique<SignalBridge>())
    , m_session(std::make_unique<DesktopSessionWatcher>(m_deps.shutdown, m_logind))
    , m_sleep(std::make_unique<SleepWatcher>(m_logind)) {}

DesktopIntegration::~DesktopIntegration() = default;

QCoro::Task<void> DesktopIntegration::initTray() {
    m_tray->init();
    co_return;
}

void DesktopIntegration::setDialogHost(DialogHost* host) {
    m_deps.shutdown.setDialogHost(host);
}

void DesktopIntegration::start() {
    // Hiding the window is not leaving: only the closing sequence ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    ShutdownService& shutdown = m_deps.shutdown;
    shutdown.setExitSteps({
        m_deps.releaseResources,
        [window = m_deps.window] {
            if (QWidget* w = window()) {
                w->hide();
                if (QWindow* native = w->windowHandle()) {
                    native->destroy();
                }
            }
        },
        [](int status) { QCoreApplication::exit(status); },
    });
    m_signals->install();
    // A second signal finds the sequence running and changes nothing.
    connect(m_signals.get(), &SignalBridge::terminationRequested, this,
            [&shutdown] { shutdown.requestShutdown(); });
    runDetached(m_session->start(), QStringLiteral("DesktopSessionWatcher.start"));
    runDetached(m_sleep->start(), QStringLiteral("SleepWatcher.start"));
}

void DesktopIntegration::sessionStateChanged(bool workOpen, bool anyOpen) {
    m_sleep->setSessionState(workOpen, anyOpen);
    m_session->setTracking(anyOpen);
}

} // namespace lumetra
