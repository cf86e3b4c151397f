#include "app/ActivationServer.h"
#include "platform/linux/LinuxLaunchTarget.h"
#include "platform/linux/XdgAutostartRegistrar.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using lumetra::ActivationServer;
using lumetra::XdgAutostartRegistrar;

namespace {

constexpr int kStartTimeoutMs = 60'000; // generous for sanitizer builds

QProcessEnvironment agentEnvironment(const QTemporaryDir& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

bool listening(const QString& name);

// Starts the agent and waits until it listens and holds its store: it listens before it opens
// the store. Fails the running test when either does not come.
void startAgentWithItsStore(QProcess& agent, const QProcessEnvironment& env,
                            const QString& storeFolder) {
    agent.setProcessEnvironment(env);
    agent.start(QStringLiteral(LUMETRA_AGENT_PATH), {});
    QVERIFY(agent.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(listening(ActivationServer::nameForStore(storeFolder)),
                             kStartTimeoutMs);
    const QStringList lockFilter{QStringLiteral("*.lock")};
    QTRY_VERIFY_WITH_TIMEOUT(!QDir(storeFolder).entryList(lockFilter, QDir::Files).isEmpty(),
                             kStartTimeoutMs);
}

bool listening(const QString& name) {
    QLocalSocket probe;
    probe.connectToServer(name);
    const bool connected = probe.waitForConnected(100);
    probe.abort();
    return connected;
}

} // namespace

class AgentProcessTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void secondStartBringsTheFirstForwardAndLeaves() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const QString agent = QStringLiteral(LUMETRA_AGENT_PATH);
        const QString storeFolder = home.filePath(QStringLiteral("data/Lumetra/lumetra-agent"));

        QProcess first;
        first.setProcessEnvironment(env);
        first.start(agent, {});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(listening(ActivationServer::nameForStore(storeFolder)),
                                 kStartTimeoutMs);

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(agent, {});
        QVERIFY(second.waitForFinished(kStartTimeoutMs));
        const QByteArray secondErrors = second.readAllStandardError();
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QVERIFY2(second.exitCode() == 0, secondErrors.constData());
        QVERIFY2(!secondErrors.contains("[Startup]"), secondErrors.constData());
        QCOMPARE(first.state(), QProcess::Running);

        // The first start also registered itself to run at log-on, as long as the build folder
        // is out of other users' reach; from a temporary folder it names nothing.
        QFile entry(
            home.filePath(QStringLiteral("config/autostart/lumetra-time-tracking-agent.desktop")));
        const lumetra::LaunchTarget::Choice target = lumetra::LinuxLaunchTarget::choose(
            agent, {}, lumetra::ProgramFileCheck::Context::current());
        if (target.path.isEmpty()) {
            QVERIFY2(!entry.exists(), qPrintable(target.refusal));
        } else {
            QVERIFY(entry.open(QIODevice::ReadOnly));
            const QString exec = QStringLiteral("\nExec=") +
                                 XdgAutostartRegistrar::execLine(target.path) +
                                 QStringLiteral("\n");
            QVERIFY(QString::fromUtf8(entry.readAll()).contains(exec));
        }

        first.kill();
        QVERIFY(first.waitForFinished());
    }

    void terminationSignalRunsTheClosingSequence_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<QString>("name");
        QTest::newRow("SIGTERM") << int(SIGTERM) << QStringLiteral("SIGTERM");
        QTest::newRow("SIGINT") << int(SIGINT) << QStringLiteral("SIGINT");
        QTest::newRow("SIGHUP") << int(SIGHUP) << QStringLiteral("SIGHUP");
    }

    void terminationSignalRunsTheClosingSequence() {
        QFETCH(int, signalNumber);
        QFETCH(QString, name);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString storeFolder = home.filePath(QStringLiteral("data/Lumetra/lumetra-agent"));
        QProcess agent;
        startAgentWithItsStore(agent, agentEnvironment(home), storeFolder);
        if (QTest::currentTestFailed()) {
            return;
        }
        const QStringList lockFilter{QStringLiteral("*.lock")};

        // Twice: the second one finds the sequence running and changes nothing.
        QVERIFY(::kill(static_cast<pid_t>(agent.processId()), signalNumber) == 0);
        QVERIFY(::kill(static_cast<pid_t>(agent.processId()), signalNumber) == 0);
        QVERIFY(agent.waitForFinished(kStartTimeoutMs));
        const QString errors = QString::fromUtf8(agent.readAllStandardError());
        QCOMPARE(agent.exitStatus(), QProcess::NormalExit);
        QVERIFY2(agent.exitCode() == 0, qPrintable(errors));
        QVERIFY2(errors.contains(QStringLiteral("[Shutdown] Received ") + name),
                 qPrintable(errors));
        QCOMPARE(errors.count(QStringLiteral("[Shutdown] ── Graceful shutdown initiated ──")), 1);
        QVERIFY2(errors.contains(QStringLiteral("[Shutdown] ── Exiting ──")), qPrintable(errors));
        // The store was closed: its lock files are gone.
        QCOMPARE(QDir(storeFolder).entryList(lockFilter, QDir::Files), QStringList());
    }

    // The installer's way of closing the agent: the running agent goes through its closing
    // sequence, and the asking start ends only once the agent has.
    void quitClosesTheRunningAgentAndWaitsForIt() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QProcessEnvironment env = agentEnvironment(home);
        const QString storeFolder = home.filePath(QStringLiteral("data/Lumetra/lumetra-agent"));
        QProcess agent;
        startAgentWithItsStore(agent, env, storeFolder);
        if (QTest::currentTestFailed()) {
            return;
        }
        const QStringList lockFilter{QStringLiteral("*.lock")};

        QProcess quit;
        quit.setProcessEnvironment(env);
        quit.start(QStringLiteral(LUMETRA_AGENT_PATH), {QStringLiteral("--quit")});
        QVERIFY(quit.waitForFinished(kStartTimeoutMs));
        const QString quitErrors = QString::fromUtf8(quit.readAllStandardError());
        QCOMPARE(quit.exitStatus(), QProcess::NormalExit);
        QVERIFY2(quit.exitCode() == 0, qPrintable(quitErrors));
        QVERIFY2(quitErrors.contains(QStringLiteral("[Quit] The agent has closed.")),
                 qPrintable(quitErrors));

        // Its channel closed as it left: the process has no more than its last few steps.
        QVERIFY(agent.waitForFinished(10'000));
        const QString errors = QString::fromUtf8(agent.readAllStandardError());
        QCOMPARE(agent.exitStatus(), QProcess::NormalExit);
        QVERIFY2(agent.exitCode() == 0, qPrintable(errors));
        QVERIFY2(errors.contains(QStringLiteral("[Startup] Another start asked this agent to "
                                                "close.")),
                 qPrintable(errors));
        QCOMPARE(errors.count(QStringLiteral("[Shutdown] ── Graceful shutdown initiated ──")), 1);
        QVERIFY2(errors.contains(QStringLiteral("[Shutdown] ── Exiting ──")), qPrintable(errors));
        QCOMPARE(QDir(storeFolder).entryList(lockFilter, QDir::Files), QStringList());
    }

    void quitWithoutARunningAgentEndsAtOnce() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString storeFolder = home.filePath(QStringLiteral("data/Lumetra/lumetra-agent"));
        QProcess quit;
        quit.setProcessEnvironment(agentEnvironment(home));
        quit.start(QStringLiteral(LUMETRA_AGENT_PATH), {QStringLiteral("--quit")});
        QVERIFY(quit.waitForFinished(kStartTimeoutMs));
        const QString errors = QString::fromUtf8(quit.readAllStandardError());
        QCOMPARE(quit.exitStatus(), QProcess::NormalExit);
        QVERIFY2(quit.exitCode() == 0, qPrintable(errors));
        QVERIFY2(errors.contains(QStringLiteral("[Quit] No agent is running.")),
                 qPrintable(errors));
        // It asked and left: no agent started in its place.
        QVERIFY(!QDir(storeFolder).exists());
        QVERIFY2(!errors.contains(QStringLiteral("[Startup]")), qPrintable(errors));
    }
};

QTEST_GUILESS_MAIN(AgentProcessTest)
#include "tst_AgentProcess.moc"
