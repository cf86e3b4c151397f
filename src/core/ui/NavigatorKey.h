#pragma once

#include "DialogHost.h"

#include <QtGlobal>

class QWidget;

namespace lumetra {

// The process-wide handle on the root navigator, through which components without a screen at
// hand (shutdown, updater, the taskbar alert) open dialogs or find the window. Empty until the
// root navigator exists and again once it is gone.
class NavigatorKey final {
public:
    NavigatorKey() = default;
    Q_DISABLE_COPY_MOVE(NavigatorKey)

    // The navigator attaches itself when built and detaches when destroyed.
    void attach(DialogHost* host) { m_host = host; }
    void detach(const DialogHost* host) {
        if (m_host == host) {
            m_host = nullptr;
        }
    }

    DialogHost* host() const { return m_host; }
    // The widget to parent dialogs to; null without a navigator.
    QWidget* currentContext() const { return m_host ? m_host->currentContext() : nullptr; }

private:
    DialogHost* m_host = nullptr;
};

NavigatorKey& navigatorKey();

} // namespace lumetra
