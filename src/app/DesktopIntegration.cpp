#include "DesktopIntegration.h"

#include "DesktopPlatform.h"
#include "DesktopSessionWatcher.h"
#include "TrayBalloonNotifier.h"
#include "platform/DesktopNotifier.h"
#include "services/shutdown/ShutdownService.h"
#include "services/tray/TrayService.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace lumetra {

DesktopIntegration::DesktopIntegration(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
    , m_tray(std::make_unique<TrayService>(m_deps.shutdown, m_deps.showWindow))
    , m_session(std::make_unique<DesktopSessionWatcher>(m_deps.shutdown))
    , m_platform(DesktopPlatform::create(m_deps.shutdown, *m_session)) {}

DesktopIntegration::~DesktopIntegration() = default;

SleepNotice* DesktopIntegration::sleepNotice() const {
    return m_platform->sleepNotice();
}

std::unique_ptr<DesktopNotifier> DesktopIntegration::createNotifier() const {
    if (auto notifier = m_platform->createNotifier(TrayService::trayIcon().pixmap(64).toImage())) {
        return notifier;
    }
    return std::make_unique<TrayBalloonNotifier>(*m_tray);
}

QCoro::Task<void> DesktopIntegration::initNotifications() {
    return m_platform->initNotifications();
}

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
    m_session->start();
    m_platform->start([&shutdown] { shutdown.requestShutdown(); });
}

void DesktopIntegration::sessionStateChanged(bool workOpen, bool anyOpen) {
    m_platform->sessionStateChanged(workOpen, anyOpen);
}

} // namespace lumetra
