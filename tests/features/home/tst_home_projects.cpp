// Loading projects with their retries, keeping the selection, and auto-start.
#include "HomeFixture.h"
#include "support/LogCapture.h"
#include "support/TestCoro.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTest>

using namespace lumetra;
using namespace lumetra::test;
using Mode = ScriptedServer::Mode;

namespace {
QJsonArray onlyProject302() {
    return QJsonArray{twoProjects()[1]};
}

void settle() {
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
    }
}
} // namespace

class HomeProjectsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void singleProjectIsSelectedOnFirstLoad();
    void singleProjectAfterFailedLoadIsNotSelected();
    void vanishedSelectionIsCleared();
    void retriesFollowTheDoublingDelaysThenStop();
    void autoStartFindsTaskInSecondProject();
    void autoStartWithVanishedTaskStartsNothing();
    void toggleAutoStartMovesAndRemovesTheMark();
    void selectingIsRefusedWhileTracking();
};

void HomeProjectsTest::singleProjectIsSelectedOnFirstLoad() {
    HomeFixture f;
    f.server.projectList = onlyProject302();
    auto controller = f.startController();
    const HomeState& s = controller->state();
    QCOMPARE(s.selectedProject->projectId, QStringLiteral("302"));
    QCOMPARE(s.currentProjectId, std::optional<QString>(QStringLiteral("302")));
    // The numeric id of the first task, not its reference text.
    QCOMPARE(s.currentTaskId, std::optional<QString>(QStringLiteral("21")));
    QCOMPARE(s.tasks.size(), 1);
    QVERIFY(!s.isLoadingProjects);
    f.releaseController(controller);
}

void HomeProjectsTest::singleProjectAfterFailedLoadIsNotSelected() {
    HomeFixture f;
    f.server.projectList = onlyProject302();
    f.server.projects = Mode::refuse;
    LogCapture capture;
    auto controller = f.makeController();
    QVERIFY(QTest::qWaitFor([&] { return f.server.projectRequests == 1; }));
    settle();
    QCOMPARE(capture.lines().filter(QStringLiteral("[Projects] Failed to load projects: ")).size(),
             1);
    QVERIFY(!controller->state().isLoadingProjects);
    f.server.projects = Mode::answer;
    f.clock.advance(HomeController::kFirstRetryDelayMs);
    await(controller->initialized());
    QVERIFY(capture.contains(QStringLiteral("[Projects] Loaded on retry 1")));
    QCOMPARE(controller->state().projects.size(), 1);
    QVERIFY(!controller->state().selectedProject.has_value());
    f.releaseController(controller);
}

void HomeProjectsTest::vanishedSelectionIsCleared() {
    HomeFixture f;
    auto controller = f.startController();
    controller->selectProject(projectOf(twoProjects()[0].toObject()));
    QCOMPARE(controller->state().currentTaskId, std::optional<QString>(QStringLiteral("11")));

    // 301 is gone; the one project left is taken instead.
    f.server.projectList = onlyProject302();
    await(controller->loadProjects());
    QCOMPARE(controller->state().selectedProject->projectId, QStringLiteral("302"));

    // A reload that still lists the selection keeps it and refreshes its record.
    QJsonObject renamed = twoProjects()[1].toObject();
    renamed.insert(QStringLiteral("TITLE"), QStringLiteral("Renamed"));
    f.server.projectList = QJsonArray{twoProjects()[0], renamed};
    await(controller->loadProjects());
    QCOMPARE(controller->state().selectedProject->title, QStringLiteral("Renamed"));

    // Two projects left, neither of them the selection: nothing is selected.
    f.server.projectList = QJsonArray{
        twoProjects()[0], projectJson(QStringLiteral("303"), {{31, QStringLiteral("T-31")}})};
    await(controller->loadProjects());
    QVERIFY(!controller->state().selectedProject.has_value());
    // The stale tasks stay, as does the project id the next session would carry.
    QCOMPARE(controller->state().tasks.size(), 1);
    QCOMPARE(controller->state().currentProjectId, std::optional<QString>(QStringLiteral("302")));
    f.releaseController(controller);
}

void HomeProjectsTest::retriesFollowTheDoublingDelaysThenStop() {
    HomeFixture f;
    f.server.projects = Mode::refuse;
    LogCapture capture;
    auto controller = f.makeController();
    QVERIFY(QTest::qWaitFor([&] { return f.server.projectRequests == 1; }));
    settle();
    const qint64 firstFailure = f.clock.nowMs();

    QList<qint64> attemptsAt;
    for (int second = 1; second <= 200; ++second) {
        const int before = f.server.projectRequests;
        f.clock.advance(1000);
        settle();
        if (f.server.projectRequests > before) {
            attemptsAt << (f.clock.nowMs() - firstFailure) / 1000;
        }
    }
    QCOMPARE(attemptsAt, (QList<qint64>{5, 15, 35, 75, 155}));
    for (int attempt = 1; attempt <= 5; ++attempt) {
        QCOMPARE(capture.lines()
                     .filter(QStringLiteral("[Projects] Retry %1/5 failed: ").arg(attempt))
                     .size(),
                 1);
    }
    QCOMPARE(capture.lines().filter(QStringLiteral("[Projects] Retry ")).size(), 5);
    await(controller->initialized());
    QVERIFY(controller->state().projects.isEmpty());
    f.releaseController(controller);
}

void HomeProjectsTest::autoStartFindsTaskInSecondProject() {
    HomeFixture f;
    f.preferences.setAutoStartTaskId(QStringLiteral("T-21"));
    auto controller = f.startController();
    const HomeState& s = controller->state();
    QCOMPARE(s.trackingStatus, TrackingStatus::running);
    QCOMPARE(s.selectedProject->projectId, QStringLiteral("302"));
    QCOMPARE(s.activeTask->taskId, QStringLiteral("T-21"));
    QCOMPARE(s.autoStartTaskId, std::optional<QString>(QStringLiteral("T-21")));
    const auto records = f.records();
    QCOMPARE(records.size(), size_t(1));
    QCOMPARE(records.front()->taskId, std::optional<QString>(QStringLiteral("21")));
    QCOMPARE(records.front()->project, std::optional<QString>(QStringLiteral("302")));
    await(controller->stopSession());
    f.releaseController(controller);
}

void HomeProjectsTest::autoStartWithVanishedTaskStartsNothing() {
    HomeFixture f;
    f.preferences.setAutoStartTaskId(QStringLiteral("T-99"));
    auto controller = f.startController();
    QCOMPARE(controller->state().trackingStatus, TrackingStatus::stopped);
    QCOMPARE(controller->state().autoStartTaskId, std::optional<QString>(QStringLiteral("T-99")));
    QCOMPARE(f.preferences.autoStartTaskId(), std::optional<QString>(QStringLiteral("T-99")));
    QVERIFY(f.records().empty());
    f.releaseController(controller);
}

void HomeProjectsTest::toggleAutoStartMovesAndRemovesTheMark() {
    HomeFixture f;
    auto controller = f.startController();
    const ProjectModel project = projectOf(twoProjects()[0].toObject());
    controller->toggleAutoStart(project.tasks[0]);
    QCOMPARE(f.preferences.autoStartTaskId(), std::optional<QString>(QStringLiteral("T-11")));
    controller->toggleAutoStart(project.tasks[1]);
    QCOMPARE(f.preferences.autoStartTaskId(), std::optional<QString>(QStringLiteral("T-12")));
    QCOMPARE(controller->state().autoStartTaskId, std::optional<QString>(QStringLiteral("T-12")));
    controller->toggleAutoStart(project.tasks[1]);
    QVERIFY(!f.preferences.autoStartTaskId().has_value());
    QVERIFY(!controller->state().autoStartTaskId.has_value());
    QCOMPARE(controller->state().trackingStatus, TrackingStatus::stopped);
    f.releaseController(controller);
}

void HomeProjectsTest::selectingIsRefusedWhileTracking() {
    HomeFixture f;
    auto controller = f.startController();
    const ProjectModel first = projectOf(twoProjects()[0].toObject());
    controller->selectProject(first);
    await(controller->startTask(first.tasks[1]));
    controller->selectProject(projectOf(twoProjects()[1].toObject()));
    QCOMPARE(controller->state().selectedProject->projectId, QStringLiteral("301"));
    QCOMPARE(controller->state().currentTaskId, std::optional<QString>(QStringLiteral("12")));
    await(controller->stopSession());
    f.releaseController(controller);
}

QTEST_GUILESS_MAIN(HomeProjectsTest)
#include "tst_home_projects.moc"
