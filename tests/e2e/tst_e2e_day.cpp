// A working day with the real agent, worked through its screens as a person with a screen
// reader would: sign in, choose the project, start a task, take a break and end it, stop, clock
// out. Afterwards the fake company servers hold exactly the sessions of that day, and the
// agent's store agrees with them.
#include "DayRecords.h"
#include "E2eSession.h"

#include <QTest>
#include <csignal>

using namespace lumetra::e2e;

namespace {
const QString kProject = QStringLiteral("Website Relaunch");
const QString kTask = QStringLiteral("Design the landing page");
// The server knows a task by its number.
const QString kTaskId = QStringLiteral("4201");
constexpr int kWindowPollSeconds = 7;
} // namespace

class EndToEndDayTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aDayThroughTheScreens() {
        E2eSession session;
        QVERIFY2(session.begin(), qPrintable(session.error()));
        QVERIFY2(session.signIn(), qPrintable(session.error()));
        QVERIFY2(session.chooseProject(kProject), qPrintable(session.error()));
        QVERIFY2(session.startTask(kTask), qPrintable(session.error()));
        QVERIFY2(session.waitForScreenshots(1), qPrintable(session.error()));
        QVERIFY2(session.toggleBreak(), qPrintable(session.error()));
        // Ending the break leaves the agent stopped; the person starts the task again.
        QVERIFY2(session.toggleBreak(), qPrintable(session.error()));
        QVERIFY2(session.startTask(kTask), qPrintable(session.error()));
        QVERIFY2(session.waitForScreenshots(2), qPrintable(session.error()));
        // Long enough for the window tracker to see the window in front at least once.
        QVERIFY2(session.waitForClock(kWindowPollSeconds), qPrintable(session.error()));
        QVERIFY2(session.stop(kTask), qPrintable(session.error()));
        QVERIFY2(session.clockOut(), qPrintable(session.error()));

        // Both sides put away what they hold: the agent ends, then the servers.
        AgentProcess& agent = session.agent();
        QVERIFY(agent.signal(SIGTERM));
        QVERIFY2(agent.waitForExit(E2eSession::kStepTimeoutMs), qPrintable(agent.log()));
        QVERIFY2(agent.exitedNormally() && agent.exitCode() == 0, qPrintable(agent.log()));
        QVERIFY2(session.stopServers(), qPrintable(session.error()));
        QVERIFY2(!session.servers().log().contains(QStringLiteral("[FakeServers] malformed")),
                 qPrintable(session.servers().log()));

        const DayRecords server = DayRecords::fromServer(session.servers().state());
        const DayRecords store = DayRecords::fromStore(agent.storeFolder());
        const QStringList problems = DayRecords::workBreakWorkProblems(server, store, kTaskId);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }
};

QTEST_MAIN(EndToEndDayTest)
#include "tst_e2e_day.moc"
