// The hard cases of the tracking controller: racing requests, a day without a server, the
// refresh that clears messages, crash recovery, and disposal in the middle of a transition.
#include "HomeFixture.h"
#include "features/home/HomeControllerText.h"
#include "services/updater/BeforeInstallHook.h"
#include "support/LogCapture.h"
#include "support/TestCoro.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <limits>

using namespace lumetra;
using namespace lumetra::test;
using Mode = ScriptedServer::Mode;

namespace {

ProjectModel project301() {
    return projectOf(twoProjects()[0].toObject());
}
TaskModel taskA() {
    return project301().tasks[0];
}
TaskModel taskB() {
    return project301().tasks[1];
}

// Runs a task to its end while moving the virtual clock a second at a time whenever the
// event loop has nothing left to do (request retries wait on that clock).
template <class T>
void awaitAdvancing(QCoro::Task<T>&& task, VirtualClock& clock) {
    bool done = false;
    std::exception_ptr error;
    auto runner = [](QCoro::Task<T> inner, bool& finished,
                     std::exception_ptr& failure) -> QCoro::Task<void> {
        try {
            co_await std::move(inner);
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
    }(std::move(task), done, error);
    for (int guard = 0; !done && guard < 100'000; ++guard) {
        QCoreApplication::processEvents();
        if (!done) {
            clock.advance(1000);
        }
    }
    QVERIFY(done);
    if (error) {
        std::rethrow_exception(error);
    }
}

int linesStartingWith(const LogCapture& log, const QString& prefix) {
    int n = 0;
    for (const QString& line : log.lines()) {
        n += line.startsWith(prefix) ? 1 : 0;
    }
    return n;
}

} // namespace

class HomeControllerTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup() { BeforeInstallHook::set({}); }

    void startUpRunsItsStepsInOrder();
    void secondStartDuringAStartIsDropped();
    void idleReportedDuringAStartIsDropped();
    void stopThenStartAtOnceWhileTheServerHangs();
    void disposeDuringAStartLeavesNoCaptureRunning();
    void idleSourceMissingTracksOnWithANotice();
    void desktopKeepingWindowsAndScreensTracksOnWithNotices();
    void dayWithoutServerKeepsEveryRecordClosedAndUnsynced();
    void leavingIdleResumesAtThePollThatSawInput();
    void refreshClearsLoadingAndMessages();
    void taskbarFlashesOnlyWhenStopped();
    void openSessionIsTouchedEveryMinute();
    void sessionsLeftOpenAreClosedAtTheirLastTouch();
    void disposingDuringATransitionFinishesItsStoreWrites();
    void failedEndReportKeepsTheServerIdForTheRetry();
    void screenshotCallbackPublishesThumbnail();
    void shutdownAndInstallHooksStopTracking();
};

void HomeControllerTest::startUpRunsItsStepsInOrder() {
    HomeFixture f;
    f.preferences.setScreenshotsPerHour(12);
    f.cachedCity = QStringLiteral("Porto");
    f.fetchedCity = QStringLiteral("Lisbon");
    LogCapture capture;
    auto controller = f.startController();

    QCOMPARE(f.screenshots.perHour, 12);
    QCOMPARE(f.sync.starts, 1);
    QCOMPARE(f.server.listRequests, 1);
    QCOMPARE(f.server.projectRequests, 1);
    QCOMPARE(controller->state().projects.size(), 2);
    QCOMPARE(controller->state().weeklyBreakdown.size(), 7);
    QVERIFY(capture.contains(QStringLiteral("[Location] _loginLocation=Lisbon")));
    QCOMPARE(f.cityLookups, 1);
    QCOMPARE(f.shutdown.hooks().size(), size_t(1));
    QCOMPARE(f.shutdown.hooks().front().name, QStringLiteral("HomeController"));
    QVERIFY(BeforeInstallHook::get());

    // The fetched city replaced the cached one before the first session was posted.
    controller->selectProject(project301());
    await(controller->startTask(taskA()));
    QCOMPARE(f.server.created.last().value(QStringLiteral("login_location")).toString(),
             QStringLiteral("Lisbon"));
    f.releaseController(controller);
}

void HomeControllerTest::secondStartDuringAStartIsDropped() {
    HomeFixture f;
    auto controller = f.startController();
    controller->selectProject(project301());
    f.server.sessions = Mode::hang;
    LogCapture capture;

    // The guard covers the local work only: a click while the server keeps the first start's
    // report waiting is taken.
    auto first = controller->startTask(taskA());
    QVERIFY(QTest::qWaitFor([&] { return !f.server.hanging.isEmpty(); }));
    QCOMPARE(controller->state().trackingStatus, TrackingStatus::running);
    auto second = controller->startTask(taskB());
    QVERIFY(QTest::qWaitFor([&] { return f.records().size() == 2; }, 1000));
    QVERIFY(!capture.contains(
        QStringLiteral("[Session] Transition skipped -- another one is already in progress")));
    QCOMPARE(controller->state().activeTask->taskId, taskB().taskId);

    f.server.sessions = Mode::answer;
    f.server.releaseHanging();
    QVERIFY(QTest::qWaitFor(
        [&] { return first.isReady() && second.isReady() && !f.reporter.isBusy(); }));
    QCOMPARE(f.server.created.size(), 2);
    QCOMPARE(f.server.ended.size(), 1);
    QCOMPARE(f.records().front()->syncToServer, 1);
    QCOMPARE(controller->state().trackingStatus, TrackingStatus::running);
    f.releaseController(controller);
}

void HomeControllerTest::idleReportedDuringAStartIsDropped() {
    HomeFixture f;
    auto controller = f.startController();
    controller->selectProject(project301());
    f.server.sessions = Mode::hang;
    auto start = controller->startTask(taskA());
    QVERIFY(QTest::qWaitFor([&] { return !f.server.hanging.isEmpty(); }));
    LogCapture capture;
    // The detector's report arrives while only the server is slow: it is taken.
    auto idle = controller->startIdle();
    QVERIFY(QTest::qWaitFor(
        [&] { return controller->state().trackingStatus == TrackingStatus::idle; }, 1000));
    QCOMPARE(capture.count(QStringLiteral(
                 "[Session] Transition skipped -- another one is already in progress")),
             0);
    QCOMPARE(controller->state().trackingStatus, TrackingStatus::idle);
    f.server.sessions = Mode::answer;
    f.server.releaseHanging();
    QVERIFY(
        QTest::qWaitFor([&] { return start.isReady() && idle.isReady() && !f.reporter.isBusy(); }));
    QCOMPARE(f.records().size(), size_t(2));
    QCOMPARE(f.server.created.size(), 2);
    f.releaseController(controller);
}

void HomeControllerTest::stopThenStartAtOnceWhileTheServerHangs() {
    HomeFixture f;
    auto controller = f.startController();
    controller->selectProject(project301());
    f.server.sessions = Mode::hang;
    f.server.sessionEnds = Mode::hang;
    auto started = controller->startTask(taskA());
    QVERIFY(QTest::qWaitFor([&] { return !f.server.hanging.isEmpty(); }));

    LogCapture capture;
    auto stop = controller->stopSession();
    // Each click takes effect locally as soon as its store writes are done, whatever the server.
    QVERIFY(QTest::qWaitFor(
        [&] { return controller->state().trackingStatus == TrackingStatus::stopped; }, 1000));
    auto again = controller->startTask(taskB());
    QVERIFY(QTest::qWaitFor(
        [&] { return controller->state().trackingStatus == TrackingStatus::running; }, 1000));
    QVERIFY(!capture.contains(
        QStringLiteral("[Session] Transition skipped -- another one is already in progress")));
    QCOMPARE(controller->state().activeTask->taskId, taskB().taskId);
    const std::vector<SessionsDao::Session> records = f.records();
    QCOMPARE(records.size(), size_t(2));
    QVERIFY(records.front()->endTimeMs);
    QVERIFY(!records.back()->endTimeMs);

    // Once the server answers it receives both sessions, each created once.
    f.server.sessions = Mode::answer;
    f.server.sessionEnds = Mode::answer;
    f.server.releaseHanging();
    QVERIFY(
        QTest::qWaitFor([&] { return started.isReady() && stop.isReady() && again.isReady(); }));
    QVERIFY(QTest::qWaitFor([&] { return !f.reporter.isBusy(); }));
    QCOMPARE(f.server.created.size(), 2);
    QCOMPARE(f.server.ended.size(), 1);
    QCOMPARE(f.records().front()->syncToServer, 1);
    QVERIFY(f.records().back()->serverSessionId);
    f.releaseController(controller);
}

void HomeControllerTest::disposeDuringAStartLeavesNoCaptureRunning() {
    HomeFixture f;
    auto controller = f.startController();
    controller->selectProject(project301());
    f.server.sessions = Mode::hang;
    auto started = controller->startTask(taskA());
    QVERIFY(QTest::qWaitFor([&] { return !f.server.hanging.isEmpty(); }));
    f.calls.take();
    controller->dispose();
    f.server.sessions = Mode::answer;
    f.server.releaseHanging();
    QVERIFY(QTest::qWaitFor([&] { return started.isReady() && !f.reporter.isBusy(); }));
    const QStringList calls = f.calls.take();
    QVERIFY(calls.contains(QStringLiteral("shots.stop")));
    for (const QString& call : calls) {
        QVERIFY2(!call.startsWith(QStringLiteral("shots.start")) &&
                     !call.startsWith(QStringLiteral("windows.start")) &&
                     !call.startsWith(QStringLiteral("shots.server")),
                 qPrintable(call));
    }
    QCOMPARE(calls.last(), QStringLiteral("windows.stop"));
    f.releaseController(controller);
}

// A Wayland desktop without a window source (GNOME without an extension) whose screenshot is
// refused at the first capture: tracking goes on, and the home screen says what is not kept.
void HomeControllerTest::desktopKeepingWindowsAndScreensTracksOnWithNotices() {
    HomeFixture f;
    f.windowTracker.available = false;
    auto controller = f.startController();
    controller->selectProject(project301());
    await(controller->startTask(taskA()));
    QCOMPARE(controller->state().trackingStatus, TrackingStatus::running);
    QCOMPARE(controller->state().notice, std::optional<QString>(QStringLiteral(
                                             "Window tracking is unavailable on this desktop")));
    QVERIFY(!controller->state().error);
    QVERIFY(f.calls.take().contains(QStringLiteral("windows.start 1001 0")));

    QVERIFY(f.screenshots.noticeChanged);
    f.screenshots.currentNotice = QStringLiteral("Screenshots were refused on this desktop");
    f.screenshots.noticeChanged();
    QCOMPARE(controller->state().notice, std::optional<QString>(QStringLiteral(
                                             "Window tracking is unavailable on this desktop\n"
                                             "Screenshots were refused on this desktop")));
    QCOMPARE(controller->state().trackingStatus, TrackingStatus::running);
    f.releaseController(controller);
    // The scheduler outlives the machine: a later change reaches nobody, and harms nothing.
    f.screenshots.noticeChanged();
}

void HomeControllerTest::idleSourceMissingTracksOnWithANotice() {
    HomeFixture f;
    f.idle->failInitialise = true;
    auto controller = f.startController();
    controller->selectProject(project301());
    LogCapture capture;
    await(controller->startTask(taskA()));
    QCOMPARE(controller->state().trackingStatus, TrackingStatus::running);
    QCOMPARE(controller->state().notice, std::optional<QString>(QStringLiteral(
                                             "Idle detection is unavailable on this desktop")));
    QVERIFY(!controller->state().error);
    const QStringList calls = f.calls.take();
    QVERIFY(calls.contains(QStringLiteral("windows.start 1001 0")));
    QVERIFY(!calls.contains(QStringLiteral("shots.stop")));

    await(controller->startTask(taskA()));
    QCOMPARE(f.records().size(), size_t(1));
    QVERIFY(!f.records().front()->endTimeMs);
    await(controller->stopSession());
    QVERIFY(f.records().front()->endTimeMs);
    QCOMPARE(controller->state().trackingStatus, TrackingStatus::stopped);
    QCOMPARE(linesStartingWith(capture, QStringLiteral("[Session] Idle detection is unavailable")),
             1);
    f.releaseController(controller);
}

void HomeControllerTest::dayWithoutServerKeepsEveryRecordClosedAndUnsynced() {
    HomeFixture f;
    auto controller = f.startController();
    controller->selectProject(project301());
    f.server.sessions = Mode::unreachable;
    f.server.sessionEnds = Mode::unreachable;
    LogCapture capture;

    awaitAdvancing(controller->startTask(taskA()), f.clock);
    f.clock.advance(60 * 60'000);
    awaitAdvancing(controller->toggleBreak(), f.clock);
    f.clock.advance(15 * 60'000);
    awaitAdvancing(controller->startTask(taskB()), f.clock);
    f.clock.advance(60 * 60'000);
    awaitAdvancing(controller->startIdle(), f.clock);
    f.clock.advance(10 * 60'000);
    awaitAdvancing(controller->stopSession(), f.clock);

    const auto records = f.records();
    QCOMPARE(records.size(), size_t(4));
    for (const auto& record : records) {
        const quint32 key = *record->key();
        QVERIFY(record->endTimeMs.has_value());
        QVERIFY(record->durationSeconds > 0);
        QCOMPARE(record->syncToServer, 0);
        QVERIFY(!record->serverSessionId.has_value());
        QCOMPARE(capture.lines()
                     .filter(QStringLiteral("[Session] POST FAILED for localId=%1: ").arg(key))
                     .size(),
                 1);
        const QStringList putFailed = capture.lines().filter(
            QStringLiteral("[Session] PUT end_time FAILED | localId=%1: ").arg(key));
        QCOMPARE(putFailed.size(), 1);
        QVERIFY(putFailed.first().endsWith(QStringLiteral(" — SyncService will retry")));
    }
    QCOMPARE(controller->state().trackingStatus, TrackingStatus::stopped);
    QVERIFY(!controller->state().error.has_value());
    f.releaseController(controller);
}

void HomeControllerTest::leavingIdleResumesAtThePollThatSawInput() {
    HomeFixture f;
    auto controller = f.startController();
    controller->selectProject(project301());
    const qint64 t0 = f.clock.nowMs();
    await(controller->startTask(taskA()));

    qint64 lastInput = t0;
    const auto runUntil = [&](qint64 untilMs, qint64 inputAtMs) {
        while (f.clock.nowMs() < untilMs) {
            if (f.clock.nowMs() >= inputAtMs) {
                lastInput = std::max(lastInput, inputAtMs);
            }
            // Exact at the end of the step, where the whole-second polls fall.
            f.idle->idleMs = f.clock.nowMs() + 1000 - lastInput;
            f.clock.advance(1000);
            QTest::qWait(0);
        }
    };
    // Away from t0; back at t0 + 400 s; the poll at t0 + 410 s sees it.
    // Time stands still while each transition writes and posts, as it nearly does for real.
    runUntil(t0 + 360'000, std::numeric_limits<qint64>::max());
    QTRY_COMPARE(controller->state().trackingStatus, TrackingStatus::idle);
    runUntil(t0 + 410'000, t0 + 400'000);
    QTRY_COMPARE(controller->state().trackingStatus, TrackingStatus::running);
    QTRY_COMPARE(f.records().size(), size_t(3));

    const auto records = f.records();
    const auto at = [t0](qint64 seconds) { return std::optional<qint64>(t0 + seconds * 1000); };
    QCOMPARE(records[0]->sessionType, QStringLiteral("WORK"));
    QCOMPARE(records[0]->endTimeMs, at(360));
    QCOMPARE(records[1]->sessionType, QStringLiteral("IDLE"));
    QCOMPARE(records[1]->startTimeMs, t0 + 360'000);
    QCOMPARE(records[1]->endTimeMs, at(410));
    QCOMPARE(records[2]->sessionType, QStringLiteral("WORK"));
    QCOMPARE(records[2]->startTimeMs, t0 + 410'000);
    QCOMPARE(records[2]->taskId, std::optional<QString>(QStringLiteral("11")));
    QCOMPARE(f.notifications.shown, (QStringList{QStringLiteral("warning"), QStringLiteral("idle"),
                                                 QStringLiteral("resumed")}));
    await(controller->stopSession());
    f.releaseController(controller);
}

void HomeControllerTest::refreshClearsLoadingAndMessages() {
    HomeFixture f;
    auto controller = f.startController();
    await(controller->startTask(taskA()));
    QCOMPARE(controller->state().error,
             std::optional<QString>(QStringLiteral("Please select a project first")));
    QCOMPARE(f.records().size(), size_t(0));
    f.clock.advance(HomeController::kStatsPeriodMs);
    await(QCoro::Task<void>([]() -> QCoro::Task<void> { co_return; }()));
    QVERIFY(!controller->state().error.has_value());

    // A refresh that lands while a start waits for the server ends the loading state early.
    controller->selectProject(project301());
    f.server.sessions = Mode::hang;
    auto start = controller->startTask(taskA());
    QVERIFY(controller->state().isLoading);
    QVERIFY(QTest::qWaitFor([&] { return !f.server.hanging.isEmpty(); }));
    f.clock.advance(HomeController::kStatsPeriodMs);
    for (int i = 0; i < 10 && controller->state().isLoading; ++i) {
        QCoreApplication::processEvents();
    }
    QVERIFY(!controller->state().isLoading);
    f.server.releaseHanging();
    await(std::move(start));
    f.releaseController(controller);
}

void HomeControllerTest::taskbarFlashesOnlyWhenStopped() {
    HomeFixture f;
    auto controller = f.startController();
    QCOMPARE(f.flasher.flashes, QList<bool>{true});
    controller->selectProject(project301());
    await(controller->startTask(taskA()));
    await(controller->toggleBreak());
    await(controller->toggleBreak());
    // Every change of status is passed on, also from running to a break.
    QCOMPARE(f.flasher.flashes, (QList<bool>{true, false, false, true}));
    f.releaseController(controller);
}

void HomeControllerTest::openSessionIsTouchedEveryMinute() {
    HomeFixture f;
    auto controller = f.startController();
    controller->selectProject(project301());
    const qint64 started = f.clock.nowMs();
    await(controller->startTask(taskA()));
    f.clock.advance(150'000);
    await(QCoro::Task<void>([]() -> QCoro::Task<void> { co_return; }()));
    const auto record = f.records().front();
    // The controller's minute began with it, at the same virtual instant as the start. The
    // record shows a touch once its write is on disk.
    QTRY_COMPARE(record->updatedAtMs, started + 120'000);
    QVERIFY(!record->endTimeMs.has_value());
    f.releaseController(controller);
}

void HomeControllerTest::sessionsLeftOpenAreClosedAtTheirLastTouch() {
    HomeFixture f;
    const qint64 t0 = f.clock.nowMs() - 3 * 3'600'000;
    SessionsDao dao = f.sessions();
    // A work session of an earlier run, last touched 42 minutes after it began.
    auto crashed = std::make_shared<EmpSessionModel>(t0, QStringLiteral("1001"),
                                                     QStringLiteral("301"), QStringLiteral("WORK"),
                                                     t0, QStringLiteral("11"), t0 + 42 * 60'000);
    const quint32 crashedKey = await(dao.insertSession(crashed));
    // An open session seeded from the server is the server's and stays as it is.
    auto seeded = std::make_shared<EmpSessionModel>(t0, QStringLiteral("1001"), std::nullopt,
                                                    QStringLiteral("WORK"), t0, std::nullopt, t0);
    seeded->syncToServer = 1;
    seeded->serverSessionId = QStringLiteral("77");
    const quint32 seededKey = await(dao.insertSession(seeded));

    LogCapture capture;
    auto controller = f.startController();

    const auto recovered = dao.getSessionById(crashedKey);
    QCOMPARE(recovered->endTimeMs, std::optional<qint64>(t0 + 42 * 60'000));
    QCOMPARE(recovered->durationSeconds, 42 * 60);
    QCOMPARE(recovered->syncToServer, 0);
    QVERIFY(!dao.getSessionById(seededKey)->endTimeMs.has_value());
    QCOMPARE(capture.lines().filter(QStringLiteral("[Session] RECOVERED")).size(), 1);
    QVERIFY(capture.lines()
                .filter(QStringLiteral("[Session] RECOVERED"))
                .first()
                .contains(QStringLiteral("localId: %1").arg(crashedKey)));
    // The synchroniser finds it among the closed, unsynced sessions.
    const auto unsynced = dao.getUnsyncedSessions();
    QVERIFY(std::any_of(unsynced.begin(), unsynced.end(),
                        [&](const auto& s) { return s->key() == crashedKey; }));
    f.releaseController(controller);
}

void HomeControllerTest::disposingDuringATransitionFinishesItsStoreWrites() {
    HomeFixture f;
    auto controller = f.startController();
    controller->selectProject(project301());
    f.server.sessions = Mode::hang;
    auto start = controller->startTask(taskA());
    QVERIFY(QTest::qWaitFor([&] { return !f.server.hanging.isEmpty(); }));
    QSignalSpy published(controller.get(), &HomeController::stateChanged);

    // The screen goes away while the start waits for the server.
    f.releaseController(controller);
    f.server.releaseHanging();
    await(std::move(start));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const auto record = f.records().front();
    QCOMPARE(record->serverSessionId, std::optional<QString>(QStringLiteral("501")));
    QCOMPARE(published.count(), 0);
}

void HomeControllerTest::failedEndReportKeepsTheServerIdForTheRetry() {
    HomeFixture f;
    auto controller = f.startController();
    controller->selectProject(project301());
    f.server.sessions = Mode::refuse;
    await(controller->startTask(taskA()));
    QVERIFY(!f.records().front()->serverSessionId.has_value());

    // The create made while reporting the end succeeds, the end report itself fails.
    f.server.sessions = Mode::answer;
    f.server.sessionEnds = Mode::refuse;
    f.clock.advance(30'000);
    await(controller->stopSession());
    const auto record = f.records().front();
    QCOMPARE(record->serverSessionId, std::optional<QString>(QStringLiteral("501")));
    QCOMPARE(record->syncToServer, 0);
    QCOMPARE(f.server.created.size(), 1);
    f.releaseController(controller);
}

void HomeControllerTest::screenshotCallbackPublishesThumbnail() {
    HomeFixture f;
    auto controller = f.startController();
    controller->selectProject(project301());
    await(controller->startTask(taskA()));
    QVERIFY(f.screenshots.onCaptured);
    f.screenshots.onCaptured(QStringLiteral("dGh1bWI="));
    QCOMPARE(controller->state().latestScreenshotBase64,
             std::optional<QString>(QStringLiteral("dGh1bWI=")));
    const auto callback = f.screenshots.onCaptured;
    f.releaseController(controller);
    callback(QStringLiteral("bGF0ZQ==")); // after disposal: ignored, and no crash
}

void HomeControllerTest::shutdownAndInstallHooksStopTracking() {
    HomeFixture f;
    auto controller = f.startController();
    controller->selectProject(project301());
    await(controller->startTask(taskA()));
    const ShutdownHook hook = f.shutdown.hooks().front();
    QVERIFY(!hook.isBusy());
    await(hook.stop());
    QCOMPARE(controller->state().trackingStatus, TrackingStatus::stopped);
    QVERIFY(f.records().front()->endTimeMs.has_value());

    await(controller->startTask(taskA()));
    const int syncs = f.sync.syncs;
    await(BeforeInstallHook::get()());
    QCOMPARE(controller->state().trackingStatus, TrackingStatus::stopped);
    // One run after the stop's reports, and the hook's own.
    QCOMPARE(f.sync.syncs - syncs, 2);
    f.releaseController(controller);
}

QTEST_GUILESS_MAIN(HomeControllerTest)
#include "tst_home_controller.moc"
