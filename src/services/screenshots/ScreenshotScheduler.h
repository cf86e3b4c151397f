#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace lumetra {

// What the tracking controller needs of the screenshot scheduler.
class ScreenshotScheduler {
public:
    // Receives the base64 thumbnail of each screenshot once it is stored.
    using OnCaptured = std::function<void(const QString& thumbnailBase64)>;

    ScreenshotScheduler() = default;
    virtual ~ScreenshotScheduler() = default;
    Q_DISABLE_COPY_MOVE(ScreenshotScheduler)

    // Clamped to 2..25; applies from the next start or hourly redraw.
    virtual void configure(int perHour) = 0;
    virtual void start(const QString& member, quint32 sessionLocalId, OnCaptured onCaptured,
                       const std::optional<QString>& serverSessionId,
                       const std::optional<QString>& taskId) = 0;
    // A capture under way still finishes, with its store write and upload.
    virtual void stop() = 0;
    // The server id of the work session, once the server has given one.
    virtual void setServerSessionId(const std::optional<QString>& serverSessionId) = 0;
    // A lasting remark for the user while screenshots cannot be taken on this desktop (it
    // offers no way, or the user refused); none while they can.
    virtual std::optional<QString> notice() const { return std::nullopt; }
    // Called on the event loop when notice() changed; an empty function stops the calls.
    virtual void setNoticeChanged(std::function<void()> changed) { Q_UNUSED(changed); }
};

} // namespace lumetra
