#include "core/VirtualClock.h"
#include "platform/fake/FakeIdleTimeReader.h"
#include "services/idle/IdleDetectionService.h"
#include "support/LogCapture.h"
#include "support/RecordingNotificationService.h"
#include "support/TestCoro.h"

#include <QCoreApplication>
#include <QTest>

using lumetra::FakeIdleTimeReader;
using lumetra::IdleDetectionService;
using lumetra::IdleState;
using lumetra::VirtualClock;
using lumetra::test::LogCapture;
using lumetra::test::RecordingNotificationService;

namespace {

constexpr qint64 kPoll = 10'000;

QString stateName(IdleState state) {
    switch (state) {
    case IdleState::active:
        return QStringLiteral("active");
    case IdleState::graceperiod:
        return QStringLiteral("graceperiod");
    case IdleState::idle:
        return QStringLiteral("idle");
    }
    return QStringLiteral("?");
}

// Readings of polls 1..n for a user whose last input was at second lastInputS (polls are
// every 10 s from the start), then readings of a user who came back at second backS.
QList<qint64> awayThenBack(int polls, qint64 lastInputS, qint64 backS = -1) {
    QList<qint64> readings;
    for (int i = 1; i <= polls; ++i) {
        const qint64 nowS = i * 10;
        const qint64 since = (backS >= 0 && nowS >= backS) ? backS : lastInputS;
        readings << (nowS - since) * 1000;
    }
    return readings;
}

// One detector on a virtual clock with a fake reader; notices and owner calls are recorded
// with the second at which they happened.
struct Fixture {
    VirtualClock clock;
    std::shared_ptr<FakeIdleTimeReader::Script> script =
        std::make_shared<FakeIdleTimeReader::Script>();
    RecordingNotificationService notifications;
    QStringList told;
    int readersMade = 0;
    std::unique_ptr<IdleDetectionService> detector;

    Fixture() {
        detector = std::make_unique<IdleDetectionService>(
            clock,
            [this] {
                ++readersMade;
                return std::make_unique<FakeIdleTimeReader>(script);
            },
            notifications,
            [this](IdleState state) {
                told << QStringLiteral("%1@%2").arg(stateName(state)).arg(clock.nowMs() / 1000);
            });
    }

    void start() { lumetra::test::await(detector->start()); }
    void poll(qint64 idleMs) {
        script->idleMs = idleMs;
        clock.advance(kPoll);
    }
    void polls(const QList<qint64>& readings) {
        for (const qint64 ms : readings) {
            poll(ms);
        }
    }
};

} // namespace

class IdleDetectionServiceTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void followsTheStateTable_data() {
        QTest::addColumn<QList<qint64>>("readings");
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<QString>("finalState");

        QList<qint64> busy;
        for (int i = 0; i < 60; ++i) {
            busy << (i % 7) * 1000;
        }
        QTest::newRow("continuous input")
            << busy << QStringList() << QStringList() << QStringLiteral("active");
        QTest::newRow("just under five minutes")
            << QList<qint64>{100'000, 200'000, 299'999, 299'999, 299'999, 1000} << QStringList()
            << QStringList() << QStringLiteral("active");
        // Grace period from 300 s; the user is back at 335 s, seen by the poll at 340 s.
        QTest::newRow("back within the grace period")
            << awayThenBack(40, 0, 335) << QStringList{QStringLiteral("warning")}
            << QStringList{QStringLiteral("active@340")} << QStringLiteral("active");
        QTest::newRow("away 370 s, then back")
            << awayThenBack(45, 0, 370)
            << QStringList{QStringLiteral("warning"), QStringLiteral("idle"),
                           QStringLiteral("resumed")}
            << QStringList{QStringLiteral("idle@360"), QStringLiteral("active@370")}
            << QStringLiteral("active");
        QTest::newRow("still away")
            << awayThenBack(60, 0) << QStringList{QStringLiteral("warning"), QStringLiteral("idle")}
            << QStringList{QStringLiteral("idle@360")} << QStringLiteral("idle");
        // Input in the last seconds of the grace period is seen only after it ran out.
        QTest::newRow("back just before the grace period ends")
            << awayThenBack(40, 0, 355)
            << QStringList{QStringLiteral("warning"), QStringLiteral("idle"),
                           QStringLiteral("resumed")}
            << QStringList{QStringLiteral("idle@360"), QStringLiteral("active@360")}
            << QStringLiteral("active");
        // Last input at 5 s: the poll at 310 s is the first to see 300 s (305 s).
        QTest::newRow("warning at the first poll after 300 s")
            << awayThenBack(38, 5) << QStringList{QStringLiteral("warning"), QStringLiteral("idle")}
            << QStringList{QStringLiteral("idle@370")} << QStringLiteral("idle");
        QList<qint64> wrapped = awayThenBack(33, 0);
        wrapped << -4'000'000'000LL << -1;
        QTest::newRow("wrapped counter reads as input")
            << wrapped << QStringList{QStringLiteral("warning")}
            << QStringList{QStringLiteral("active@340")} << QStringLiteral("active");
    }
    void followsTheStateTable() {
        QFETCH(QList<qint64>, readings);
        QFETCH(QStringList, notices);
        QFETCH(QStringList, told);
        QFETCH(QString, finalState);

        Fixture f;
        f.start();
        f.polls(readings);
        QCOMPARE(f.notifications.shown, notices);
        QCOMPARE(f.told, told);
        QCOMPARE(stateName(f.detector->currentState()), finalState);
        // The owner never hears of the grace period.
        QVERIFY(!f.told.join(u' ').contains(QStringLiteral("grace")));
    }

    void firstCheckComesTenSecondsAfterStart() {
        Fixture f;
        f.clock.advance(25'000);
        f.start();
        f.clock.advance(kPoll - 1);
        QCOMPARE(f.script->readings, 0);
        f.clock.advance(1);
        QCOMPARE(f.script->readings, 1);
        f.clock.advance(kPoll);
        QCOMPARE(f.script->readings, 2);
    }

    void stopDuringGracePeriodStartsNoIdleSession() {
        Fixture f;
        f.start();
        f.polls(awayThenBack(31, 0));
        QCOMPARE(f.detector->currentState(), IdleState::graceperiod);
        f.detector->stop();
        const int readings = f.script->readings;
        f.script->idleMs = 900'000;
        f.clock.advance(600'000);
        QCOMPARE(f.script->readings, readings);
        QCOMPARE(f.notifications.shown, QStringList{QStringLiteral("warning")});
        QVERIFY(f.told.isEmpty());
        QCOMPARE(f.detector->currentState(), IdleState::graceperiod);
    }

    // A break taken during an idle session stops the detector in `idle`; the next work
    // session's first poll with input says `active` again.
    void startKeepsAStoppedIdleState() {
        Fixture f;
        f.start();
        f.polls(awayThenBack(37, 0));
        QCOMPARE(f.detector->currentState(), IdleState::idle);
        f.detector->stop();
        f.clock.advance(300'000);
        f.start();
        QCOMPARE(f.detector->currentState(), IdleState::idle);
        f.poll(2000);
        QCOMPARE(f.notifications.shown.last(), QStringLiteral("resumed"));
        QCOMPARE(f.told.last(), QStringLiteral("active@680"));
        QCOMPARE(f.readersMade, 1);
        QCOMPARE(f.script->initialisations, 1);
    }

    // Stopped in the grace period: the state stays, but with no grace timer nothing turns
    // it into an idle session; only input leaves it, quietly.
    void startKeepsAStoppedGracePeriod() {
        Fixture f;
        f.start();
        f.polls(awayThenBack(32, 0));
        f.detector->stop();
        f.start();
        f.polls({330'000, 340'000, 350'000, 360'000, 370'000, 380'000, 390'000});
        QCOMPARE(f.detector->currentState(), IdleState::graceperiod);
        QVERIFY(f.told.isEmpty());
        f.poll(1000);
        QCOMPARE(f.detector->currentState(), IdleState::active);
        QCOMPARE(f.notifications.shown, QStringList{QStringLiteral("warning")});
        QCOMPARE(f.told, QStringList{QStringLiteral("active@400")});
    }

    void startLeavesARunningGraceTimerAlone() {
        Fixture f;
        f.start();
        f.polls(awayThenBack(30, 0));
        QCOMPARE(f.detector->currentState(), IdleState::graceperiod);
        f.clock.advance(25'000);
        f.script->idleMs = 325'000;
        f.start();
        f.clock.advance(35'000);
        QCOMPARE(f.told, QStringList{QStringLiteral("idle@360")});
    }

    void startRaisesWhenNoReaderAnswers() {
        Fixture f;
        f.script->failInitialise = true;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, f.start());
        QCOMPARE(f.clock.pendingTimers(), 0);
        f.clock.advance(60'000);
        QCOMPARE(f.script->readings, 0);

        // The failed reader is not kept: the next start asks afresh.
        f.script->failInitialise = false;
        f.start();
        QCOMPARE(f.readersMade, 2);
        f.clock.advance(kPoll);
        QCOMPARE(f.script->readings, 1);
    }

    void readingFailuresChangeNothing() {
        LogCapture log;
        Fixture f;
        f.start();
        f.polls(awayThenBack(31, 0));
        f.script->failReading = true;
        f.clock.advance(3 * kPoll);
        QCOMPARE(
            log.count(QStringLiteral("[Idle] Could not read the idle time: fake reading failed")),
            3);
        QCOMPARE(f.detector->currentState(), IdleState::graceperiod);
        f.clock.advance(3 * kPoll);
        QCOMPARE(f.told, QStringList{QStringLiteral("idle@360")});
        f.script->failReading = false;
        f.poll(0);
        QCOMPARE(f.detector->currentState(), IdleState::active);
    }

    void failingNotificationsChangeNothing() {
        LogCapture log;
        Fixture f;
        f.notifications.failing = true;
        f.start();
        f.polls(awayThenBack(40, 0, 370));
        QCOMPARE(f.notifications.shown,
                 (QStringList{QStringLiteral("warning"), QStringLiteral("idle"),
                              QStringLiteral("resumed")}));
        QCOMPARE(f.told, (QStringList{QStringLiteral("idle@360"), QStringLiteral("active@370")}));
        QVERIFY(log.contains(
            QStringLiteral("[Idle] Could not show the idle warning: notification daemon gone")));
    }

    void slowReadingsNeverOverlap() {
        Fixture f;
        f.start();
        f.script->hold();
        f.script->idleMs = 400'000;
        f.clock.advance(4 * kPoll);
        QCOMPARE(f.script->readings, 1);
        f.script->release();
        QCoreApplication::processEvents();
        QCOMPARE(f.detector->currentState(), IdleState::graceperiod);
        f.clock.advance(kPoll);
        QCOMPARE(f.script->readings, 2);
    }

    void readingInFlightWhenStoppedIsDropped() {
        Fixture f;
        f.start();
        f.script->hold();
        f.script->idleMs = 400'000;
        f.clock.advance(kPoll);
        f.detector->stop();
        f.script->release();
        QCoreApplication::processEvents();
        QCOMPARE(f.detector->currentState(), IdleState::active);
        QVERIFY(f.notifications.shown.isEmpty());
        f.clock.advance(120'000);
        QCOMPARE(f.script->readings, 1);
        QVERIFY(f.notifications.shown.isEmpty());
    }

    void survivesDestructionDuringStart() {
        Fixture f;
        f.script->hold();
        QCoro::Task<void> starting = f.detector->start();
        f.detector.reset();
        f.script->release();
        lumetra::test::await(std::move(starting));
        f.clock.advance(60'000);
        QCOMPARE(f.script->readings, 0);
    }

    void survivesDestructionDuringAReading() {
        Fixture f;
        f.start();
        f.polls(awayThenBack(30, 0));
        f.script->hold();
        f.script->idleMs = 0;
        f.clock.advance(kPoll);
        QCOMPARE(f.script->readings, 31);
        f.detector.reset();
        f.script->release();
        QCoreApplication::processEvents();
        f.clock.advance(120'000);
        QCOMPARE(f.notifications.shown, QStringList{QStringLiteral("warning")});
        QVERIFY(f.told.isEmpty());
    }
};

QTEST_GUILESS_MAIN(IdleDetectionServiceTest)
#include "tst_IdleDetectionService.moc"
