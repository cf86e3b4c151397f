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
    // Every top-level window hears the same broadcast: one sleep is told once, until the
    // machine has woken again.
    if (isSuspendAnnouncement(msg->message, msg->wParam) && !m_asleep) {
        m_asleep = true;
        Q_EMIT m_sleep.aboutToSleep();
    } else if (isResumeAnnouncement(msg->message, msg->wParam)) {
        m_asleep = false;
    }
    // Windows goes on to sleep whatever the agent answers.
    return false;
}

std::unique_ptr<DesktopNotifier> WindowsDesktopPlatform::createNotifier(const QImage& /*icon*/) {
    return nullptr;
}

QCoro::Task<void> WindowsDesktopPlatform::initNotifications() {
    co_return;
}

} // namespace lumetra
