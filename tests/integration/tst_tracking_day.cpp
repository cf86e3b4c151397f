// One working morning end to end over real sockets: sign in, projects, a task, an absence
// the idle detector catches, the return, a break and the stop. The server then holds exactly
// the sessions the store holds, once each.
#include "AgentFixture.h"
#include "core/VirtualClock.h"
#include "data/database/daos/SessionsDao.h"
#include "data/database/models/EmpSessionModel.h"
#include "features/auth/AuthController.h"
#include "features/home/HomeControllerHandle.h"
#include "services/sync/SyncService.h"
#include "support/TestCoro.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTest>

using namespace lumetra;
using test::Agent;
using test::await;

namespace {

qint64 morningMs() {
    return QDateTime(QDate(2026, 3, 10), QTime(9, 0)).toMSecsSinceEpoch();
}

} // namespace

class TrackingDayTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void morningReachesTheServerOnceEach();
};

void TrackingDayTest::morningReachesTheServerOnceEach() {
    VirtualClock clock(morningMs());
    fake::FakeServerConfig config;
    config.clock = &clock;
    Agent agent(config, &clock);
    QVERIFY2(agent.listening, qPrintable(agent.servers.errorString()));
    ServiceRegistry& registry = agent.registry;
    QVERIFY(await(registry.authController().login(QStringLiteral("demo@lumetra.test"),
                                                  QStringLiteral("demo-password"))));

    std::shared_ptr<HomeControllerHandle> home = registry.homeController();
    await((*home)->initialized());
    HomeController& controller = **home;
    QCOMPARE(controller.state().projects.size(), 2);
    const ProjectModel project = controller.state().projects.last();
    controller.selectProject(project);
    await(controller.startTask(project.tasks.first()));
    QCOMPARE(controller.state().trackingStatus, TrackingStatus::running);

    // Moves time a second at a time; from inputAfter seconds on, the user works the keyboard
    // without pause. Each transition is left to finish before time moves on.
    qint64 lastInput = clock.nowMs();
    const auto live = [&](qint64 seconds, std::optional<qint64> inputAfter) {
        const qint64 until = clock.nowMs() + seconds * 1000;
        const qint64 inputAt =
            inputAfter ? clock.nowMs() + *inputAfter * 1000 : std::numeric_limits<qint64>::max();
        while (clock.nowMs() < until) {
            if (clock.nowMs() + 1000 >= inputAt) {
                lastInput = clock.nowMs() + 1000;
            }
            agent.idle->idleMs = clock.nowMs() + 1000 - lastInput;
            clock.advance(1000);
            // Virtual time stands still while a request is on the wire, so real latency never
            // looks like a time-out or an expired token.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    const auto replies = registry.network().findChildren<QNetworkReply*>();
                    return std::none_of(replies.begin(), replies.end(),
                                        [](QNetworkReply* r) { return r->isRunning(); });
                },
                10'000));
        }
    };
    live(25 * 60, 0);           // busy at the keyboard
    live(6 * 60, std::nullopt); // away: warning at 5 min, idle a minute later
    QTRY_COMPARE(controller.state().trackingStatus, TrackingStatus::idle);
    live(4 * 60, 2 * 60); // back after two more minutes; the next poll resumes work
    QTRY_COMPARE(controller.state().trackingStatus, TrackingStatus::running);
    live(20 * 60, 0);
    await(controller.toggleBreak());
    QCOMPARE(controller.state().trackingStatus, TrackingStatus::onBreak);
    live(10 * 60, 0);
    await(controller.stopSession());
    QCOMPARE(controller.state().trackingStatus, TrackingStatus::stopped);
    await(registry.syncService().syncNow());

    SessionsDao sessions(agent.database);
    QStringList local;
    for (quint32 key : sessions.box().keys()) {
        const auto s = sessions.getSessionById(key);
        QVERIFY(s->endTimeMs.has_value());
        QCOMPARE(s->syncToServer, 1);
        QVERIFY(s->serverSessionId.has_value());
        local << QStringLiteral("%1 %2 %3")
                     .arg(*s->serverSessionId, s->sessionType, QString::number(s->durationSeconds));
    }
    QCOMPARE(local.size(), 4); // work, idle, work, break
    QStringList remote;
    for (const fake::FakeSession& s : agent.servers.sessions()) {
        QCOMPARE(s.endCount, 1);
        remote << QStringLiteral("%1 %2 %3")
                      .arg(QString::number(s.id),
                           s.start.value(QStringLiteral("session_type")).toString(),
                           QString::number(s.end.value(QStringLiteral("duration")).toInteger()));
    }
    local.sort();
    remote.sort();
    QCOMPARE(remote, local);
    QVERIFY(agent.servers.violations().isEmpty());
    home.reset();
}

QTEST_GUILESS_MAIN(TrackingDayTest)
#include "tst_tracking_day.moc"
