#pragma once

#include "services/notifications/NotificationService.h"

#include <QStringList>
#include <stdexcept>

namespace lumetra::test {

// Records which notifications were shown, in order; can be told to fail every one.
class RecordingNotificationService final : public NotificationService {
public:
    QStringList shown;
    bool failing = false;

    void showIdleWarning() override { record(QStringLiteral("warning")); }
    void showIdleSessionStarted() override { record(QStringLiteral("idle")); }
    void showWorkResumed() override { record(QStringLiteral("resumed")); }

private:
    void record(const QString& what) {
        shown << what;
        if (failing) {
            throw std::runtime_error("notification daemon gone");
        }
    }
};

} // namespace lumetra::test
