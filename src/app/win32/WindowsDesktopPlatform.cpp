#include "WindowsDesktopPlatform.h"

#include "Win32PowerMessage.h"
#include "platform/DesktopNotifier.h"

#include <QCoreApplication>
#include <windows.h>

namespace lumetra {

std::unique_ptr<DesktopPlatform> DesktopPlatform::create(ShutdownService& /*shutdown*/,
                                                         DesktopSessionWatcher& /*session*/) {
    return std::make_unique<WindowsDesktopPlatform>();
}

WindowsDesktopPlatform::~WindowsDesktopPlatform() {
    if (m_filtering && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

void WindowsDesktopPlatform::start(std::function<void()> /*terminate*/) {
    if (!m_filtering && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_filtering = true;
    }
}

bool WindowsDesktopPlatform::nativeEventFilter(const QByteArray& eventType, void* message,
                                               qintptr* /*result*/) {
    if (eventType != "windows_generic_MSG" || message == nullptr) {
        return false;
    }
    const auto* msg = static_cast<const MSG*>(message);
    if (isSuspendAnnouncement(msg->message, msg->wParam)) {
        // Every top-level window hears the same broadcast; the idle detector takes it once.
        if (m_lastSuspendTime != msg->time) {
            m_lastSuspendTime = msg->time;
            Q_EMIT m_sleep.aboutToSleep();
        }
    }
    // Windows goes on to sleep whatever the agent answers.
    return false;
}

QCoro::Task<void> WindowsDesktopPlatform::initNotifications() {
    co_return;
}

} // namespace lumetra
