#pragma once

#include "RandomSource.h"
#include "ScreenCapture.h"
#include "ScreenshotScheduler.h"
#include "core/Clock.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <mutex>
#include <qcoro/qcorotask.h>

namespace lumetra {

class ActivityUploader;
class LocalDatabase;
class ScreenGrabber;
class ShutdownService;

// Takes screenshots at random minutes of each hour while a work session runs, stores each as a
// "SCREENSHOT" activity and uploads it, through the one screenshot uploader, when the server
// already knows the session.
class ScreenshotService final : public QObject, public ScreenshotScheduler {
    Q_OBJECT

public:
    static constexpr qint64 kTickIntervalMs = 60'000;
    static constexpr int kMinPerHour = 2;
    static constexpr int kMaxPerHour = 25;
    static constexpr int kDefaultPerHour = 6;
    static constexpr auto kShutdownName = "ScreenshotService";

    ScreenshotService(LocalDatabase& database, Clock& clock, ActivityUploader& uploader,
                      std::unique_ptr<ScreenGrabber> grabber, RandomSource random,
                      QObject* parent = nullptr);
    ~ScreenshotService() override;
    Q_DISABLE_COPY_MOVE(ScreenshotService)

    void configure(int perHour) override;
    // For end-to-end runs: every minute of the hour is a slot, looked for every tickMs, so a
    // session of a few seconds gets its screenshot. Applies from the next start().
    void setTestCadence(qint64 tickMs);
    void start(const QString& member, quint32 sessionLocalId, OnCaptured onCaptured,
               const std::optional<QString>& serverSessionId,
               const std::optional<QString>& taskId) override;
    void stop() override;
    // Later captures of this session upload at once; ones already stored wait for the
    // synchroniser.
    void setServerSessionId(const std::optional<QString>& serverSessionId) override;
    std::optional<QString> notice() const override;
    void setNoticeChanged(std::function<void()> changed) override;

    // Registers with the shutdown coordinator: busy while a capture or its upload runs, and
    // stopped with stop().
    void registerWithShutdown(ShutdownService& shutdown);

    // n minutes of the hour, one drawn in each of n nearly equal segments, shuffled.
    QList<int> generateSlots();
    // The minute check that the 60-second timer runs.
    void onTick();
    QCoro::Task<void> captureAndSave();

    bool isCapturing() const { return m_capturesInProgress > 0; }
    // A capture, or an upload it started, is still under way.
    bool isBusy() const { return isCapturing() || m_uploadsInProgress > 0; }
    bool isRunning() const { return m_tickTimer.isActive(); }
    int screenshotsPerHour() const { return m_screenshotsPerHour; }
    QList<int> currentSlots() const { return m_slots; }
    QSet<int> takenSlots() const { return m_takenSlots; }

private:
    // What a capture needs of the session, taken when it begins: a later start() for another
    // session must not change where this one's screenshot goes.
    struct SessionSnapshot {
        QString member;
        std::optional<qint64> sessionLocalId;
        std::optional<QString> serverSessionId;
        std::optional<QString> taskId;
        OnCaptured onCaptured;
    };

    QCoro::Task<QList<ScreenCapture>> captureAllScreens();
    // Tells the listener when the grabber's notice differs from the one last told.
    void checkNotice();
    QCoro::Task<void> uploadActivity(quint32 key, ScreenCapture capture, qint64 capturedAtMs,
                                     SessionSnapshot session);

    LocalDatabase& m_database;
    Clock& m_clock;
    ActivityUploader& m_uploader;
    // Shared with the worker that grabs, which may outlive this service.
    std::shared_ptr<ScreenGrabber> m_grabber;
    // One grab at a time: the grabber keeps a single connection to the display.
    std::shared_ptr<std::mutex> m_grabLock = std::make_shared<std::mutex>();
    RandomSource m_random;

    TimerHandle m_tickTimer;
    int m_capturesInProgress = 0;
    int m_uploadsInProgress = 0;
    int m_screenshotsPerHour = kDefaultPerHour;
    qint64 m_tickIntervalMs = kTickIntervalMs;
    bool m_everyMinute = false;
    QList<int> m_slots;
    QSet<int> m_takenSlots;
    SessionSnapshot m_session;
    std::function<void()> m_noticeChanged;
    std::optional<QString> m_toldNotice;
};

} // namespace lumetra
