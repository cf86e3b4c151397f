// The tracker's bookkeeping against a real store and the fake servers over real sockets, with
// the foreground window scripted and time virtual.
#include "data/api/endpoints/ActivityApi.h"
#include "data/api/endpoints/SessionApi.h"
#include "services/reporting/ActivityUploader.h"
#include "services/reporting/SessionReporter.h"
#include "services/shutdown/ShutdownService.h"
#include "services/sync/SyncService.h"
#include "support/LogCapture.h"
#include "support/TrackerFixture.h"

#include <QStandardPaths>

using namespace lumetra;
using test::await;
using test::FakeActiveWindowService;
using test::TrackerFixture;

namespace {

constexpr qint64 kTick = WindowTrackingService::kPollIntervalMs;
constexpr qint64 T0 = TrackerFixture::kStartMs;

ActiveWindowInfo editor(const QString& title = QStringLiteral("notes.txt")) {
    return ActiveWindowInfo(QStringLiteral("editor"), title, 11);
}
ActiveWindowInfo browser() {
    return ActiveWindowInfo(QStringLiteral("browser"), QStringLiteral("News"), 22);
}

QString apiTime(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

struct Scripted {
    std::shared_ptr<FakeActiveWindowService::Control> front =
        std::make_shared<FakeActiveWindowService::Control>();
    TrackerFixture f{std::make_unique<FakeActiveWindowService>(front)};

    // One poll-timer tick, run to its end.
    void tick(qint64 ms = kTick) {
        f.clock.advance(ms);
        QTRY_VERIFY(!f.tracker->isPolling());
    }
};

} // namespace

class WindowTrackingServiceTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void eachApplicationStretchIsOneRecordUploadedWhenTheNextOpens() {
        Scripted s;
        TrackerFixture& f = s.f;
        QVERIFY2(f.listening, qPrintable(f.servers.errorString()));
        const quint32 session = f.addSession(QStringLiteral("5001"));
        f.tracker->start(TrackerFixture::kMember, session);

        s.front->front = editor();
        s.tick(kTick - 1);
        QVERIFY(f.logs().empty()); // the first look is 5 s after start
        s.tick(1);
        QCOMPARE(f.logs().size(), size_t(1));
        s.front->front = editor(QStringLiteral("other.txt")); // same application, new caption
        s.tick();
        s.front->front = browser();
        s.tick();
        s.front->front = editor(QStringLiteral("third.txt"));
        s.tick();

        // Closed and uploaded as the next one opened; the newest is still open.
        QTRY_COMPARE(f.uploaded().size(), 2);
        auto logs = f.logs();
        QCOMPARE(logs.size(), size_t(3));
        QCOMPARE(logs[0]->appTitle, QStringLiteral("editor"));
        QCOMPARE(logs[0]->windowTitle, std::optional<QString>(QStringLiteral("notes.txt")));
        QCOMPARE(logs[0]->startTimeMs, T0 + kTick);
        QCOMPARE(logs[0]->createdAtMs, T0 + kTick);
        QCOMPARE(logs[0]->endTimeMs, std::optional<qint64>(T0 + 3 * kTick));
        QCOMPARE(logs[0]->durationSeconds, 10);
        QCOMPARE(logs[0]->processId, std::optional<qint64>(11));
        QCOMPARE(logs[0]->member, TrackerFixture::kMember);
        QCOMPARE(logs[0]->sessionLocalId, std::optional<qint64>(session));
        QCOMPARE(logs[1]->appTitle, QStringLiteral("browser"));
        QCOMPARE(logs[1]->endTimeMs, std::optional<qint64>(T0 + 4 * kTick));
        QCOMPARE(logs[2]->appTitle, QStringLiteral("editor"));
        QCOMPARE(logs[2]->windowTitle, std::optional<QString>(QStringLiteral("third.txt")));
        QCOMPARE(logs[2]->endTimeMs, std::optional<qint64>());
        QTRY_COMPARE(logs[1]->synced, 1);
        QCOMPARE(logs[0]->synced, 1);
        QCOMPARE(logs[2]->synced, 0);

        const QJsonObject first = f.uploaded().at(0);
        QCOMPARE(first.value(QStringLiteral("agent_log_id")).toInteger(), *logs[0]->key());
        QCOMPARE(first.value(QStringLiteral("member")).toString(), TrackerFixture::kMember);
        QCOMPARE(first.value(QStringLiteral("session_id")), QJsonValue(5001));
        QCOMPARE(first.value(QStringLiteral("app_title")).toString(), QStringLiteral("editor"));
        QCOMPARE(first.value(QStringLiteral("window_title")).toString(),
                 QStringLiteral("notes.txt"));
        QCOMPARE(first.value(QStringLiteral("process_id")).toInteger(), 11);
        QCOMPARE(first.value(QStringLiteral("platform")).toString(), QStringLiteral("linux"));
        QCOMPARE(first.value(QStringLiteral("win_url")), QJsonValue(QJsonValue::Null));
        QCOMPARE(first.value(QStringLiteral("is_website")).toInt(), 0);
        QCOMPARE(first.value(QStringLiteral("start_time")).toString(), apiTime(T0 + kTick));
        QCOMPARE(first.value(QStringLiteral("end_time")).toString(), apiTime(T0 + 3 * kTick));

        // Stopping closes the open record at the stop time, rounding half a second up.
        f.clock.advance(2500);
        await(f.tracker->stop());
        QVERIFY(!f.tracker->isRunning());
        QTRY_COMPARE(f.uploaded().size(), 3);
        QCOMPARE(logs[2]->endTimeMs, std::optional<qint64>(T0 + 4 * kTick + 2500));
        QCOMPARE(logs[2]->durationSeconds, 3);
        QTRY_COMPARE(logs[2]->synced, 1);
        QVERIFY(f.servers.violations().isEmpty());

        // Nothing polls after stop.
        const int calls = s.front->calls;
        f.clock.advance(4 * kTick);
        QCOMPARE(s.front->calls, calls);
    }

    void stretchLongerThanThreeSyncRunsIsSentOnceWithItsFinalEnd() {
        Scripted s;
        TrackerFixture& f = s.f;
        QVERIFY2(f.listening, qPrintable(f.servers.errorString()));
        const quint32 session = f.addSession(QStringLiteral("5001"));
        auto sessionApi = std::make_shared<SessionApi>(f.api->client());
        const auto employee = [] { return std::optional<QString>(TrackerFixture::kMember); };
        SessionReporter reporter(
            f.database, [sessionApi] { return sessionApi; }, employee);
        ActivityUploader activities(
            f.database, [] { return std::shared_ptr<ActivityApi>(); }, employee);
        SyncService sync(
            f.database, f.clock, SyncService::Reporters{reporter, activities, *f.uploader},
            [sessionApi] { return sessionApi; }, employee);
        f.tracker->start(TrackerFixture::kMember, session);
        s.front->front = editor();
        s.tick();
        // Four synchroniser runs while the one stretch goes on: each poll moves its end, yet
        // the open stretch is never offered.
        for (int run = 0; run < 4; ++run) {
            for (int poll = 0; poll < int(SyncService::kIntervalMs / kTick); ++poll) {
                s.tick();
            }
            await(sync.syncNow());
        }
        QCOMPARE(f.uploadAttempts(), 0);

        const qint64 stopMs = f.clock.nowMs();
        await(f.tracker->stop());
        QTRY_COMPARE(f.uploaded().size(), 1);
        await(sync.syncNow());
        QCOMPARE(f.uploadAttempts(), 1);
        QCOMPARE(f.uploaded().first().value(QStringLiteral("end_time")).toString(),
                 apiTime(stopMs));
        QTRY_COMPARE(f.logs().front()->synced, 1);
        QCOMPARE(f.servers.duplicates(), QStringList());
    }

    void aPollThatSeesNoWindowLeavesTheRecordAsItWas() {
        Scripted s;
        QVERIFY(s.f.listening);
        s.f.tracker->start(TrackerFixture::kMember, s.f.addSession(QStringLiteral("5001")));
        s.front->front = editor();
        s.tick();
        s.tick();
        s.front->front.reset();
        s.tick();
        s.tick();
        auto logs = s.f.logs();
        QCOMPARE(logs.size(), size_t(1));
        QCOMPARE(logs[0]->endTimeMs, std::optional<qint64>(T0 + 2 * kTick));
        QCOMPARE(logs[0]->durationSeconds, 5);
        s.front->front = editor();
        s.tick();
        QCOMPARE(logs[0]->endTimeMs, std::optional<qint64>(T0 + 5 * kTick));
        QCOMPARE(s.f.logs().size(), size_t(1));
        QCOMPARE(s.f.uploadAttempts(), 0);
    }

    void aFailedUploadLeavesTheRecordForTheSynchroniser_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("server error") << 500;
        QTest::newRow("refused body") << 400;
    }
    void aFailedUploadLeavesTheRecordForTheSynchroniser() {
        QFETCH(int, status);
        Scripted s;
        TrackerFixture& f = s.f;
        QVERIFY(f.listening);
        f.servers.injectFault(QStringLiteral("POST"), TrackerFixture::kWindowLogPath,
                              fake::Fault::status(status));
        f.tracker->start(TrackerFixture::kMember, f.addSession(QStringLiteral("5001")));
        s.front->front = editor();
        s.tick();
        s.front->front = browser();
        s.tick();
        QTRY_COMPARE(f.uploadAttempts(), 1);
        await(f.tracker->stop());
        QTRY_COMPARE(f.servers.windowLogs().size(), 1); // the second one got through

        auto logs = f.logs();
        // Marked once its write is on disk, which a loaded machine may not have reached yet.
        QTRY_COMPARE(logs[1]->synced, 1);
        QCOMPARE(logs[0]->synced, 0);
        QVERIFY(logs[0]->endTimeMs.has_value());
        const auto unsynced = f.database.windowLogsDao().getUnsyncedLogs();
        QCOMPARE(unsynced.size(), size_t(1));
        QCOMPARE(unsynced[0]->appTitle, QStringLiteral("editor"));
    }

    void theServerSessionIdDecidesWhetherAndHowTheLogIsSent_data() {
        QTest::addColumn<bool>("withSession");
        QTest::addColumn<std::optional<QString>>("serverId");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QJsonValue>("sessionId"); // undefined: key left out
        QTest::newRow("numeric id")
            << true << std::optional<QString>(QStringLiteral("5001")) << true << QJsonValue(5001);
        QTest::newRow("text id") << true << std::optional<QString>(QStringLiteral("s-77")) << true
                                 << QJsonValue(QStringLiteral("s-77"));
        QTest::newRow("no id yet") << true << std::optional<QString>() << false << QJsonValue();
        QTest::newRow("null text")
            << true << std::optional<QString>(QStringLiteral("null")) << false << QJsonValue();
        QTest::newRow("no session")
            << false << std::optional<QString>() << true << QJsonValue(QJsonValue::Undefined);
    }
    void theServerSessionIdDecidesWhetherAndHowTheLogIsSent() {
        QFETCH(bool, withSession);
        QFETCH(std::optional<QString>, serverId);
        QFETCH(bool, sent);
        QFETCH(QJsonValue, sessionId);
        Scripted s;
        TrackerFixture& f = s.f;
        QVERIFY(f.listening);
        if (withSession) {
            f.tracker->start(TrackerFixture::kMember, f.addSession(serverId));
        } else {
            f.tracker->start(TrackerFixture::kMember, std::optional<quint32>());
        }
        s.front->front = editor();
        s.tick();
        await(f.tracker->stop());
        auto logs = f.logs();
        QCOMPARE(logs.size(), size_t(1));
        if (!sent) {
            // Decided before anything was sent: no request is on its way.
            QCoreApplication::processEvents();
            QCOMPARE(f.uploadAttempts(), 0);
            QCOMPARE(logs[0]->synced, 0);
            return;
        }
        QTRY_COMPARE(f.uploaded().size(), 1);
        const QJsonObject body = f.uploaded().at(0);
        QCOMPARE(body.value(QStringLiteral("session_id")), sessionId);
        QCOMPARE(body.contains(QStringLiteral("session_id")), !sessionId.isUndefined());
        QTRY_COMPARE(logs[0]->synced, 1);
        QVERIFY(f.servers.violations().isEmpty());
    }

    void anEmptyCaptionIsStoredAsNoneAndLeftOutOfTheBody() {
        Scripted s;
        QVERIFY(s.f.listening);
        s.f.tracker->start(TrackerFixture::kMember, s.f.addSession(QStringLiteral("5001")));
        s.front->front = editor(QString());
        s.tick();
        await(s.f.tracker->stop());
        QCOMPARE(s.f.logs().at(0)->windowTitle, std::optional<QString>());
        QTRY_COMPARE(s.f.uploaded().size(), 1);
        QVERIFY(!s.f.uploaded().at(0).contains(QStringLiteral("window_title")));
    }

    void stopWithoutARecordOnlyCancelsTheTimerAndTwiceIsHarmless() {
        Scripted s;
        QVERIFY(s.f.listening);
        s.f.tracker->start(TrackerFixture::kMember, s.f.addSession(QStringLiteral("5001")));
        await(s.f.tracker->stop());
        s.f.clock.advance(3 * kTick);
        QCOMPARE(s.front->calls, 0);
        QVERIFY(s.f.logs().empty());

        s.f.tracker->start(TrackerFixture::kMember, s.f.addSession(QStringLiteral("5001")));
        s.front->front = editor();
        s.tick();
        await(s.f.tracker->stop());
        await(s.f.tracker->stop());
        QTRY_COMPARE(s.f.uploaded().size(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(s.f.uploadAttempts(), 1);
        QCOMPARE(s.f.logs().size(), size_t(1));
    }

    void aTickDuringAPollIsSkippedAndStopLeavesNoRecordOpen() {
        Scripted s;
        TrackerFixture& f = s.f;
        QVERIFY(f.listening);
        ShutdownService shutdown;
        test::LogCapture log;
        f.tracker->registerWithShutdown(shutdown);
        QVERIFY(log.contains(QStringLiteral("[Shutdown] Registered: WindowTrackingService")));
        const ShutdownHook& hook = shutdown.hooks().at(0);

        f.tracker->start(TrackerFixture::kMember, f.addSession(QStringLiteral("5001")));
        s.front->front = editor();
        s.tick();
        s.front->hold();
        s.front->front = browser();
        f.clock.advance(kTick);
        QVERIFY(f.tracker->isPolling());
        QVERIFY(hook.isBusy());
        f.clock.advance(kTick); // skipped: the first is still waiting
        QCOMPARE(s.front->calls, 2);

        // The shutdown's stop closes the editor's record while the poll still waits ...
        await(hook.stop());
        QVERIFY(!f.tracker->isRunning());
        QTRY_COMPARE(f.uploaded().size(), 1);
        // ... and the poll, once answered, opens nothing that would stay open for good.
        s.front->release();
        QTRY_VERIFY(!hook.isBusy());
        const auto logs = f.logs();
        QCOMPARE(logs.size(), size_t(1));
        QCOMPARE(logs[0]->endTimeMs, std::optional<qint64>(T0 + 3 * kTick));
        QTRY_VERIFY(f.database.windowLogsDao().getUnsyncedLogs().empty());
    }

    void theTrackerMayGoAwayWhileAPollWaits() {
        Scripted s;
        QVERIFY(s.f.listening);
        ShutdownService shutdown;
        s.f.tracker->registerWithShutdown(shutdown);
        s.f.tracker->start(TrackerFixture::kMember, s.f.addSession(QStringLiteral("5001")));
        s.front->hold();
        s.front->front = editor();
        s.f.clock.advance(kTick);
        s.f.tracker.reset();
        s.front->release();
        QTRY_COMPARE(s.front->answered, 1);
        QVERIFY(s.f.logs().empty());
        QVERIFY(!shutdown.hooks().at(0).isBusy());
        await(shutdown.hooks().at(0).stop());
    }

    void withoutAWindowSourceTheTrackerDoesNothing() {
        TrackerFixture f(nullptr);
        QVERIFY(f.listening);
        QVERIFY(!f.tracker->isAvailable());
        f.tracker->start(TrackerFixture::kMember, 1u);
        QVERIFY(!f.tracker->isRunning());
        await(f.tracker->poll());
        f.clock.advance(3 * kTick);
        await(f.tracker->stop());
        QVERIFY(f.logs().empty());
    }

    void noDisplayMeansNoWindowSourceAndOneLine_data() {
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QString>("line");
        QTest::newRow("no display")
            << QByteArray()
            << QStringLiteral(
                   "[WindowTracking] Window tracking is off: no X11 display (DISPLAY is not set)");
        // A Wayland session never falls back to XWayland, which sees only its own windows.
        QTest::newRow("wayland, no compositor, no KWin")
            << QByteArray("lumetra-no-such-wayland-display")
            << QStringLiteral("[WindowTracking] Window tracking is off: this Wayland desktop "
                              "offers no foreground-window source (cannot connect to Wayland "
                              "display lumetra-no-such-wayland-display)");
    }
    void noDisplayMeansNoWindowSourceAndOneLine() {
        QFETCH(QByteArray, wayland);
        QFETCH(QString, line);
        const QByteArray display = qgetenv("DISPLAY");
        const QByteArray waylandBefore = qgetenv("WAYLAND_DISPLAY");
        qunsetenv("DISPLAY");
        qputenv("WAYLAND_DISPLAY", wayland);
        test::LogCapture log;
        const bool none = WindowTrackingService::platformServiceOrNone() == nullptr;
        qputenv("DISPLAY", display);
        qputenv("WAYLAND_DISPLAY", waylandBefore);
        QVERIFY(none);
        QCOMPARE(log.lines(), QStringList{line});
    }
};

QTEST_GUILESS_MAIN(WindowTrackingServiceTest)
#include "tst_window_tracking_service.moc"
