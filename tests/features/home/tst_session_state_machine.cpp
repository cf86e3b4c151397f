// The session machine without the controller around it: the idle detector's own transitions
// must keep their owner alive to the end, since nobody awaits them.
#include "HomeFixture.h"
#include "features/home/SessionStateMachine.h"
#include "support/TestCoro.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTest>

using namespace lumetra;
using namespace lumetra::test;

namespace {

// What the controller is to the machine: the state it publishes through, and the owner that
// is let go the way the registry lets go of the controller (deleted from the event loop).
struct StateOwner final {
    HomeState state;
    bool mounted = true;
    std::unique_ptr<SessionStateMachine> machine;
};

std::shared_ptr<StateOwner> makeOwner(HomeFixture& f) {
    std::shared_ptr<StateOwner> owner(new StateOwner, [](StateOwner* o) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [o] { delete o; }, Qt::QueuedConnection);
    });
    StateOwner* o = owner.get();
    std::weak_ptr<StateOwner> weak = owner;
    o->machine = std::make_unique<SessionStateMachine>(SessionStateMachineDependencies{
        .clock = f.clock,
        .database = f.database,
        .member = [] { return QStringLiteral("1001"); },
        .sync = f.sync,
        .reporter = f.reporter,
        .screenshots = f.screenshots,
        .windowTracker = f.windowTracker,
        .makeIdleReader = [script = f.idle]() -> std::unique_ptr<IdleTimeReader> {
            return std::make_unique<FakeIdleTimeReader>(script);
        },
        .notifications = f.notifications,
        .taskbar = f.flasher,
        .state =
            {
                .current = [o]() -> const HomeState& { return o->state; },
                .change =
                    [o](const HomeStateChange& change) {
                        o->state = o->state.copyWith(change);
                        o->machine->stateWritten();
                    },
                .isMounted = [o] { return o->mounted; },
            },
        .loadStats = []() -> QCoro::Task<void> { co_return; },
        .owner = [weak]() -> std::shared_ptr<const void> { return weak.lock(); },
    });
    const ProjectModel project = projectOf(twoProjects()[0].toObject());
    o->state.selectedProject = project;
    o->state.currentProjectId = project.projectId;
    return owner;
}

// Moves the virtual clock a second at a time, the idle reader reporting idleMs, until the
// detector has shown the notice; time then stands still while the transition writes.
bool advanceUntilNotice(HomeFixture& f, qint64 idleMs, const QString& notice) {
    for (int second = 0; second < 600 && !f.notifications.shown.contains(notice); ++second) {
        f.idle->idleMs = idleMs;
        f.clock.advance(1000);
        QTest::qWait(0);
    }
    return f.notifications.shown.contains(notice);
}

// "TYPE|open or closed|server id"
QStringList describeRecords(HomeFixture& f) {
    QStringList out;
    for (const SessionsDao::Session& s : f.records()) {
        out << QStringList{s->sessionType,
                           s->endTimeMs ? QStringLiteral("closed") : QStringLiteral("open"),
                           s->serverSessionId.value_or(QStringLiteral("-"))}
                   .join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

class SessionStateMachineTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void detectorTransitionHoldsItsOwnerToTheEnd_data();
    void detectorTransitionHoldsItsOwnerToTheEnd();
};

void SessionStateMachineTest::detectorTransitionHoldsItsOwnerToTheEnd_data() {
    QTest::addColumn<bool>("leavingIdle");
    QTest::addColumn<TrackingStatus>("reached");
    QTest::addColumn<QStringList>("records");

    QTest::newRow("input stops: work closes, idle opens")
        << false << TrackingStatus::idle
        << QStringList{QStringLiteral("WORK|closed|501"), QStringLiteral("IDLE|open|502")};
    QTest::newRow("input returns: idle closes, work resumes")
        << true << TrackingStatus::running
        << QStringList{QStringLiteral("WORK|closed|501"), QStringLiteral("IDLE|closed|502"),
                       QStringLiteral("WORK|open|503")};
}

void SessionStateMachineTest::detectorTransitionHoldsItsOwnerToTheEnd() {
    QFETCH(bool, leavingIdle);
    QFETCH(TrackingStatus, reached);
    QFETCH(QStringList, records);

    HomeFixture f;
    std::shared_ptr<StateOwner> owner = makeOwner(f);
    const std::weak_ptr<StateOwner> watch = owner;
    await(owner->machine->startTask(projectOf(twoProjects()[0].toObject()).tasks[0]));
    QCOMPARE(owner->state.trackingStatus, TrackingStatus::running);

    // The transition under test waits for the server after its store writes.
    const qint64 away = 600'000;
    if (leavingIdle) {
        QVERIFY(advanceUntilNotice(f, away, QStringLiteral("idle")));
        QTRY_COMPARE(owner->state.trackingStatus, TrackingStatus::idle);
        QTRY_COMPARE(f.server.created.size(), 2);
    }
    f.server.sessions = ScriptedServer::Mode::hang;
    f.server.sessionEnds = ScriptedServer::Mode::hang;
    QVERIFY(advanceUntilNotice(f, leavingIdle ? 0 : away,
                               leavingIdle ? QStringLiteral("resumed") : QStringLiteral("idle")));
    QTRY_COMPARE(owner->state.trackingStatus, reached);
    QVERIFY(QTest::qWaitFor([&] { return !f.server.hanging.isEmpty(); }));

    // The screen lets go meanwhile, as the handle does: dispose, then drop.
    owner->mounted = false;
    owner->machine->dispose();
    owner.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QVERIFY(!watch.expired());

    f.server.releaseHanging();
    QTRY_VERIFY(watch.expired());
    QCoreApplication::processEvents();
    QCOMPARE(describeRecords(f), records);
}

QTEST_GUILESS_MAIN(SessionStateMachineTest)
#include "tst_session_state_machine.moc"
