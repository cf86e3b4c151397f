// Every row of the status machine against a real store and the scripted server: the records
// written, the status reached, the calls into the capture services and the log lines.
#include "HomeFixture.h"
#include "features/home/HomeControllerText.h"
#include "support/LogCapture.h"
#include "support/TestCoro.h"

#include <QStandardPaths>
#include <QTest>

using namespace lumetra;
using namespace lumetra::test;

namespace {

constexpr qint64 kStepMs = 90'000;

enum class From { stopped, running, idle, onBreak };
enum class Trigger { startSame, startOther, toggleBreak, detectorIdle, detectorActive, stop };

// "TYPE|task|project|start|end|duration|synced|serverId", times in seconds from the trigger.
QString describe(const EmpSessionModel& s, qint64 triggerMs) {
    const auto offset = [triggerMs](qint64 ms) { return QString::number((ms - triggerMs) / 1000); };
    return QStringList{s.sessionType,
                       s.taskId.value_or(QStringLiteral("-")),
                       s.project.value_or(QStringLiteral("-")),
                       offset(s.startTimeMs),
                       s.endTimeMs ? offset(*s.endTimeMs) : QStringLiteral("-"),
                       QString::number(s.durationSeconds),
                       QString::number(s.syncToServer),
                       s.serverSessionId.value_or(QStringLiteral("-"))}
        .join(QLatin1Char('|'));
}

TaskModel taskA() {
    return projectOf(twoProjects()[0].toObject()).tasks[0];
}
TaskModel taskB() {
    return projectOf(twoProjects()[0].toObject()).tasks[1];
}

} // namespace

class HomeTransitionsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void transition_data();
    void transition();
};

void HomeTransitionsTest::transition_data() {
    QTest::addColumn<From>("from");
    QTest::addColumn<Trigger>("trigger");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<TrackingStatus>("status");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("syncRequests");
    QTest::addColumn<QStringList>("logs");

    const QString workA0 = QStringLiteral("WORK|11|301|0|-|0|0|501");
    QTest::newRow("stopped, start")
        << From::stopped << Trigger::startSame << QStringList{workA0} << TrackingStatus::running
        << QStringList{QStringLiteral("shots.start 1001 0 - 11"),
                       QStringLiteral("windows.start 1001 0"), QStringLiteral("shots.server 501")}
        << 0
        << QStringList{QStringLiteral("[Session] WORK START  | localId: 0 | "
                                      "task: 11 | project: 301 | at: @0"),
                       QStringLiteral("[Session] _postSessionToServer "
                                      "type=WORK localId=0 empId=1001"),
                       QStringLiteral("[Session] POST OK → serverId=501 for "
                                      "localId=0")};
    QTest::newRow("running, start same task")
        << From::running << Trigger::startSame
        << QStringList{QStringLiteral("WORK|11|301|-90|-|0|0|501")} << TrackingStatus::running
        << QStringList{} << 0 << QStringList{};
    QTest::newRow("running, start other task")
        << From::running << Trigger::startOther
        << QStringList{QStringLiteral("WORK|11|301|-90|0|90|1|501"),
                       QStringLiteral("WORK|12|301|0|-|0|0|502")}
        << TrackingStatus::running
        << QStringList{QStringLiteral("shots.stop"), QStringLiteral("windows.stop"),
                       QStringLiteral("shots.start 1001 1 - 12"),
                       QStringLiteral("windows.start 1001 1"), QStringLiteral("shots.server 502")}
        << 1
        << QStringList{QStringLiteral("[Session] WORK STOP   | localId: 0 | elapsed: 90s | at: @0"),
                       QStringLiteral("[Session] PUT end_time OK    | localId=0 | serverId=501"),
                       QStringLiteral("[Session] WORK START  | localId: 1 | task: 12 | project: "
                                      "301 | at: @0")};
    QTest::newRow("idle, start")
        << From::idle << Trigger::startOther
        << QStringList{QStringLiteral("WORK|11|301|-180|-90|90|1|501"),
                       QStringLiteral("IDLE|11|301|-90|0|90|1|502"),
                       QStringLiteral("WORK|12|301|0|-|0|0|503")}
        << TrackingStatus::running
        << QStringList{QStringLiteral("shots.start 1001 2 - 12"),
                       QStringLiteral("windows.start 1001 2"), QStringLiteral("shots.server 503")}
        << 0
        << QStringList{QStringLiteral("[Session] IDLE STOP   | localId: 1 | elapsed: 90s | at: @0"),
                       QStringLiteral("[Session] PUT end_time OK    | localId=1 | serverId=502")};
    QTest::newRow("on break, start")
        << From::onBreak << Trigger::startSame
        << QStringList{QStringLiteral("BREAK|11|301|-90|0|90|1|501"),
                       QStringLiteral("WORK|11|301|0|-|0|0|502")}
        << TrackingStatus::running
        << QStringList{QStringLiteral("shots.start 1001 1 - 11"),
                       QStringLiteral("windows.start 1001 1"), QStringLiteral("shots.server 502")}
        << 1
        << QStringList{
               QStringLiteral("[Session] BREAK STOP  | localId: 0 | elapsed: 90s | at: @0")};
    QTest::newRow("stopped, break")
        << From::stopped << Trigger::toggleBreak
        << QStringList{QStringLiteral("BREAK|11|301|0|-|0|0|501")} << TrackingStatus::onBreak
        << QStringList{} << 1
        << QStringList{QStringLiteral("[Session] BREAK START | localId: 0 | project: 301 | at: @0"),
                       QStringLiteral("[Session] POST OK → serverId=501 for localId=0")};
    QTest::newRow("running, break")
        << From::running << Trigger::toggleBreak
        << QStringList{QStringLiteral("WORK|11|301|-90|0|90|1|501"),
                       QStringLiteral("BREAK|11|301|0|-|0|0|502")}
        << TrackingStatus::onBreak
        << QStringList{QStringLiteral("shots.stop"), QStringLiteral("windows.stop")} << 1
        << QStringList{
               QStringLiteral("[Session] WORK STOP   | localId: 0 | elapsed: 90s | at: @0"),
               QStringLiteral("[Session] BREAK START | localId: 1 | project: 301 | at: @0")};
    QTest::newRow("idle, break")
        << From::idle << Trigger::toggleBreak
        << QStringList{QStringLiteral("WORK|11|301|-180|-90|90|1|501"),
                       QStringLiteral("IDLE|11|301|-90|0|90|1|502"),
                       QStringLiteral("BREAK|11|301|0|-|0|0|503")}
        << TrackingStatus::onBreak << QStringList{} << 1
        << QStringList{
               QStringLiteral("[Session] IDLE STOP   | localId: 1 | elapsed: 90s | at: @0"),
               QStringLiteral("[Session] BREAK START | localId: 2 | project: 301 | at: @0")};
    QTest::newRow("on break, break again")
        << From::onBreak << Trigger::toggleBreak
        << QStringList{QStringLiteral("BREAK|11|301|-90|0|90|1|501")} << TrackingStatus::stopped
        << QStringList{} << 1
        << QStringList{QStringLiteral("[Session] BREAK STOP  | localId: 0 | elapsed: 90s | at: @0"),
                       QStringLiteral("[Session] PUT end_time OK    | localId=0 | serverId=501")};
    QTest::newRow("running, detector idle")
        << From::running << Trigger::detectorIdle
        << QStringList{QStringLiteral("WORK|11|301|-90|0|90|1|501"),
                       QStringLiteral("IDLE|11|301|0|-|0|0|502")}
        << TrackingStatus::idle
        << QStringList{QStringLiteral("shots.stop"), QStringLiteral("windows.stop")} << 1
        << QStringList{QStringLiteral("[Session] IDLE START  | localId: 1 | task: 11 | project: "
                                      "301 | at: @0")};
    QTest::newRow("idle, detector active")
        << From::idle << Trigger::detectorActive
        << QStringList{QStringLiteral("WORK|11|301|-180|-90|90|1|501"),
                       QStringLiteral("IDLE|11|301|-90|0|90|1|502"),
                       QStringLiteral("WORK|11|301|0|-|0|0|503")}
        << TrackingStatus::running
        << QStringList{QStringLiteral("shots.start 1001 2 - 11"),
                       QStringLiteral("windows.start 1001 2"), QStringLiteral("shots.server 503")}
        << 0
        << QStringList{QStringLiteral("[Session] IDLE STOP   | localId: 1 | elapsed: 90s | at: @0"),
                       QStringLiteral("[Session] WORK RESUME | task: 11 | project: 301")};
    for (const auto& [from, name, records] :
         {std::tuple{From::running, "running",
                     QStringList{QStringLiteral("WORK|11|301|-90|0|90|1|501")}},
          std::tuple{From::idle, "idle",
                     QStringList{QStringLiteral("WORK|11|301|-180|-90|90|1|501"),
                                 QStringLiteral("IDLE|11|301|-90|0|90|1|502")}},
          std::tuple{From::onBreak, "onBreak",
                     QStringList{QStringLiteral("BREAK|11|301|-90|0|90|1|501")}}}) {
        QTest::addRow("%s, stop", name)
            << from << Trigger::stop << records << TrackingStatus::stopped
            << QStringList{QStringLiteral("shots.stop"), QStringLiteral("windows.stop")} << 1
            << QStringList{QStringLiteral("[Session] STOP ALL    | status: %1 | elapsed: 90s")
                               .arg(QLatin1String(name))};
    }
    QTest::newRow("stopped, stop")
        << From::stopped << Trigger::stop << QStringList{} << TrackingStatus::stopped
        << QStringList{} << 0 << QStringList{};
    QTest::newRow("stopped, detector idle")
        << From::stopped << Trigger::detectorIdle << QStringList{} << TrackingStatus::stopped
        << QStringList{} << 0 << QStringList{};
    QTest::newRow("on break, detector idle")
        << From::onBreak << Trigger::detectorIdle
        << QStringList{QStringLiteral("BREAK|11|301|-90|-|0|0|501")} << TrackingStatus::onBreak
        << QStringList{} << 0 << QStringList{};
    QTest::newRow("idle, detector idle")
        << From::idle << Trigger::detectorIdle
        << QStringList{QStringLiteral("WORK|11|301|-180|-90|90|1|501"),
                       QStringLiteral("IDLE|11|301|-90|-|0|0|502")}
        << TrackingStatus::idle << QStringList{} << 0 << QStringList{};
    QTest::newRow("running, detector active")
        << From::running << Trigger::detectorActive
        << QStringList{QStringLiteral("WORK|11|301|-90|-|0|0|501")} << TrackingStatus::running
        << QStringList{} << 0 << QStringList{};
    QTest::newRow("on break, detector active")
        << From::onBreak << Trigger::detectorActive
        << QStringList{QStringLiteral("BREAK|11|301|-90|-|0|0|501")} << TrackingStatus::onBreak
        << QStringList{} << 0 << QStringList{};
}

void HomeTransitionsTest::transition() {
    QFETCH(From, from);
    QFETCH(Trigger, trigger);
    QFETCH(QStringList, records);
    QFETCH(TrackingStatus, status);
    QFETCH(QStringList, calls);
    QFETCH(int, syncRequests);
    QFETCH(QStringList, logs);

    HomeFixture f;
    auto controller = f.startController();
    controller->selectProject(projectOf(twoProjects()[0].toObject()));

    switch (from) {
    case From::stopped:
        break;
    case From::running:
        await(controller->startTask(taskA()));
        f.clock.advance(kStepMs);
        break;
    case From::idle:
        await(controller->startTask(taskA()));
        f.clock.advance(kStepMs);
        await(controller->startIdle());
        f.clock.advance(kStepMs);
        break;
    case From::onBreak:
        await(controller->toggleBreak());
        f.clock.advance(kStepMs);
        break;
    }
    f.calls.take();
    const int syncsBefore = f.sync.syncs;
    const qint64 triggerMs = f.clock.nowMs();
    LogCapture capture;

    switch (trigger) {
    case Trigger::startSame:
        await(controller->startTask(taskA()));
        break;
    case Trigger::startOther:
        await(controller->startTask(taskB()));
        break;
    case Trigger::toggleBreak:
        await(controller->toggleBreak());
        break;
    case Trigger::detectorIdle:
        await(controller->startIdle());
        break;
    case Trigger::detectorActive:
        await(controller->endIdle());
        break;
    case Trigger::stop:
        await(controller->stopSession());
        break;
    }

    QStringList written;
    for (const auto& record : f.records()) {
        written << describe(*record, triggerMs);
    }
    QCOMPARE(written, records);
    QCOMPARE(controller->state().trackingStatus, status);
    // A transition restarts the clock; a request that changes nothing leaves it running.
    const bool changedNothing =
        !records.isEmpty() && written.size() == records.size() && calls.isEmpty() && logs.isEmpty();
    QCOMPARE(controller->state().elapsedSeconds, changedNothing ? kStepMs / 1000 : 0);
    QCOMPARE(f.calls.take(), calls);
    // The requests of one transition make one synchroniser run, started after its reports.
    QCOMPARE(f.sync.syncs - syncsBefore, syncRequests);

    const QString at = home::logTime(QDateTime::fromMSecsSinceEpoch(triggerMs));
    const QStringList sessionLines = capture.lines().filter(QStringLiteral("[Session]"));
    for (QString line : logs) {
        line.replace(QStringLiteral("@0"), at);
        QVERIFY2(capture.contains(line), qPrintable(line + QStringLiteral("\nin:\n") +
                                                    sessionLines.join(QLatin1Char('\n'))));
    }
    if (logs.isEmpty()) {
        QVERIFY2(sessionLines.isEmpty(), qPrintable(sessionLines.join(QLatin1Char('\n'))));
    }
    f.releaseController(controller);
}

QTEST_GUILESS_MAIN(HomeTransitionsTest)
#include "tst_home_transitions.moc"
