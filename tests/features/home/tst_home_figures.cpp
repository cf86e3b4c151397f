// Today's totals, the week, the running parts, seeding an empty day and the latest screenshot.
#include "HomeFixture.h"
#include "data/database/daos/ActivitiesDao.h"
#include "support/LogCapture.h"
#include "support/TestCoro.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTest>

using namespace lumetra;
using namespace lumetra::test;
using Mode = ScriptedServer::Mode;

namespace {
ProjectModel project301() {
    return projectOf(twoProjects()[0].toObject());
}

void settle() {
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
    }
}

QString serverTime(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toUTC().toString(Qt::ISODate);
}
} // namespace

class HomeFiguresTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void emptyStoreGivesZeroesAndSevenDays();
    void runningWorkCountsTodayButNotTheChart();
    void stoppedWorkIsCountedOnceFromTheStore();
    void breakSecondsAdvanceWithTheClock();
    void emptyDayIsSeededBeforeTheFirstFigures();
    void dayWithLocalSessionIsNotSeeded();
    void failedSeedLeavesOnlyALogLine();
    void latestScreenshotNeedsAThumbnail();
};

void HomeFiguresTest::emptyStoreGivesZeroesAndSevenDays() {
    HomeFixture f;
    auto controller = f.startController();
    const HomeState& s = controller->state();
    QCOMPARE(s.todayTotalSeconds, 0);
    QCOMPARE(s.weekTotalSeconds, 0);
    QCOMPARE(s.idleSeconds, 0);
    QCOMPARE(s.breakSeconds, 0);
    QCOMPARE(s.weeklyBreakdown.size(), 7);
    QCOMPARE(s.weeklyBreakdown.last().first, QStringLiteral("2026-03-10"));
    for (const auto& day : s.weeklyBreakdown) {
        QCOMPARE(day.second, 0);
    }
    f.releaseController(controller);
}

void HomeFiguresTest::runningWorkCountsTodayButNotTheChart() {
    HomeFixture f;
    auto controller = f.startController();
    controller->selectProject(project301());
    // Half a second in, so the session's ticks never share an instant with a refresh.
    f.clock.advance(500);
    await(controller->startTask(project301().tasks[0]));
    f.clock.advance(90'000);
    settle();
    QCOMPARE(controller->state().elapsedSeconds, 90);
    // The refreshes fall 60 and 120 s after start-up; the second sees 119 ticks.
    f.clock.advance(29'500);
    settle();
    QCOMPARE(controller->state().todayTotalSeconds, 119);
    QCOMPARE(controller->state().weeklyBreakdown.last().second, 0);
    QCOMPARE(controller->state().weekTotalSeconds, 0);
    await(controller->stopSession());
    f.releaseController(controller);
}

void HomeFiguresTest::stoppedWorkIsCountedOnceFromTheStore() {
    HomeFixture f;
    auto controller = f.startController();
    controller->selectProject(project301());
    await(controller->startTask(project301().tasks[0]));
    f.clock.advance(90'000);
    await(controller->stopSession());
    QCOMPARE(controller->state().todayTotalSeconds, 90);
    QCOMPARE(controller->state().weekTotalSeconds, 90);
    QCOMPARE(controller->state().weeklyBreakdown.last().second, 90);
    QVERIFY(!controller->state().activeTask.has_value());
    f.releaseController(controller);
}

void HomeFiguresTest::breakSecondsAdvanceWithTheClock() {
    HomeFixture f;
    auto controller = f.startController();
    controller->selectProject(project301());
    await(controller->toggleBreak());
    f.clock.advance(30'000);
    QCOMPARE(controller->state().breakSeconds, 30);
    await(controller->toggleBreak());
    QCOMPARE(controller->state().breakSeconds, 30);
    QCOMPARE(controller->state().trackingStatus, TrackingStatus::stopped);
    // A second break counts on from the stored one.
    await(controller->toggleBreak());
    f.clock.advance(5'000);
    QCOMPARE(controller->state().breakSeconds, 35);
    await(controller->stopSession());
    f.releaseController(controller);
}

void HomeFiguresTest::emptyDayIsSeededBeforeTheFirstFigures() {
    HomeFixture f;
    const qint64 start = HomeFixture::startOfDayMs() - 2 * 3'600'000;
    f.server.serverSessions = QJsonArray{QJsonObject{
        {QStringLiteral("session_id"), 900},
        {QStringLiteral("session_type"), QStringLiteral("WORK")},
        {QStringLiteral("start_time"), serverTime(start)},
        {QStringLiteral("end_time"), serverTime(start + 45 * 60'000)},
    }};
    LogCapture capture;
    auto controller = f.startController();
    QVERIFY(
        capture.contains(QStringLiteral("[Seed] No local sessions today — fetching from server…")));
    QVERIFY(capture.contains(QStringLiteral("[Seed] Seeded 1 session(s) from server.")));
    QCOMPARE(controller->state().todayTotalSeconds, 45 * 60);
    QCOMPARE(f.records().size(), size_t(1));
    f.releaseController(controller);
}

void HomeFiguresTest::dayWithLocalSessionIsNotSeeded() {
    HomeFixture f;
    {
        auto first = f.startController();
        first->selectProject(project301());
        await(first->toggleBreak());
        await(first->toggleBreak());
        f.releaseController(first);
    }
    const int listRequests = f.server.listRequests;
    LogCapture capture;
    auto controller = f.startController();
    QCOMPARE(f.server.listRequests, listRequests);
    QVERIFY(capture.contains(
        QStringLiteral("[Seed] Local sessions found for today — skipping server seed.")));
    f.releaseController(controller);
}

void HomeFiguresTest::failedSeedLeavesOnlyALogLine() {
    HomeFixture f;
    f.server.serverList = Mode::refuse;
    LogCapture capture;
    auto controller = f.startController();
    QCOMPARE(capture.lines().filter(QStringLiteral("[Seed] Failed to seed from server: ")).size(),
             1);
    QVERIFY(f.records().empty());
    QCOMPARE(controller->state().projects.size(), 2);
    f.releaseController(controller);
}

void HomeFiguresTest::latestScreenshotNeedsAThumbnail() {
    HomeFixture f;
    ActivitiesDao activities(f.database);
    auto shot = std::make_shared<EmpActivityModel>();
    shot->activityType = QStringLiteral("SCREENSHOT");
    shot->timestampMs = f.clock.nowMs();
    await(activities.insertActivity(shot));
    auto controller = f.startController();
    QVERIFY(!controller->state().latestScreenshotBase64.has_value());
    f.releaseController(controller);

    auto withThumb = std::make_shared<EmpActivityModel>();
    withThumb->activityType = QStringLiteral("SCREENSHOT");
    withThumb->timestampMs = f.clock.nowMs() + 1;
    withThumb->thumbnailBase64 = QStringLiteral("dGh1bWI=");
    await(activities.insertActivity(withThumb));
    controller = f.startController();
    QCOMPARE(controller->state().latestScreenshotBase64,
             std::optional<QString>(QStringLiteral("dGh1bWI=")));
    f.releaseController(controller);
}

QTEST_GUILESS_MAIN(HomeFiguresTest)
#include "tst_home_figures.moc"
