// The demo as a person runs it: the run script starts the fake servers and the agent, a task
// runs, and Ctrl+C in the terminal ends everything in order, so the open session's end reaches
// the still-running servers before they go.
#include "DayRecords.h"
#include "E2eSession.h"

#include <QElapsedTimer>
#include <QTest>
#include <csignal>

using namespace lumetra::e2e;

namespace {
const QString kProject = QStringLiteral("Website Relaunch");
const QString kTask = QStringLiteral("Write the release notes");
// The closing sequence against a server that answers at once takes a few seconds; an agent
// that waits on refused connections (servers ended too early) takes over half a minute.
constexpr int kStopBoundMs = 15'000;
} // namespace

class EndToEndRunScriptTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ctrlCEndsTheAgentBeforeTheServers() {
        E2eSession session;
        QVERIFY2(session.begin(E2eSession::Launch::runScript), qPrintable(session.error()));
        QVERIFY2(session.signIn(), qPrintable(session.error()));
        QVERIFY2(session.chooseProject(kProject), qPrintable(session.error()));
        QVERIFY2(session.startTask(kTask), qPrintable(session.error()));
        QVERIFY2(session.waitForClock(2), qPrintable(session.error()));

        AgentProcess& script = session.agent();
        const QList<qint64> started = script.children();
        QCOMPARE(started.size(), 2); // the servers and the agent
        QElapsedTimer elapsed;
        elapsed.start();
        // What a terminal sends on Ctrl+C: the signal to its foreground group.
        QVERIFY(script.signalGroup(SIGINT));
        QVERIFY2(script.waitForExit(kStopBoundMs), qPrintable(script.log()));
        QVERIFY2(elapsed.elapsed() < kStopBoundMs, qPrintable(script.log()));
        QCOMPARE(script.exitCode(), 130);
        for (const qint64 pid : started) {
            QVERIFY2(!AgentProcess::exists(pid), qPrintable(QString::number(pid)));
        }
        // One signal reached the agent: the script's, not the terminal's too.
        QCOMPARE(script.count(QStringLiteral("[Shutdown] Received ")), 1);
        QCOMPARE(script.count(QStringLiteral("[Shutdown] ── Graceful shutdown initiated ──")), 1);

        // The servers saved their state on the way out, with the session ended.
        const DayRecords server = DayRecords::fromServer(session.servers().state());
        const DayRecords store = DayRecords::fromStore(script.storeFolder());
        // Nothing open or unsent on either side.
        QVERIFY2(server.problems.isEmpty(), qPrintable(server.problems.join(u'\n')));
        QVERIFY2(store.problems.isEmpty(), qPrintable(store.problems.join(u'\n')));
        QCOMPARE(server.sessions.size(), 1);
        QCOMPARE(store.sessions, server.sessions);
    }
};

QTEST_MAIN(EndToEndRunScriptTest)
#include "tst_e2e_run_script.moc"
