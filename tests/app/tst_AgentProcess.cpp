#include "app/ActivationServer.h"
#include "platform/linux/XdgAutostartRegistrar.h"

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using lumetra::ActivationServer;
using lumetra::XdgAutostartRegistrar;

namespace {

constexpr int kStartTimeoutMs = 60'000; // generous for sanitizer builds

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

        // The first start also registered itself to run at log-on.
        QFile entry(
            home.filePath(QStringLiteral("config/autostart/lumetra-time-tracking-agent.desktop")));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QString exec = QStringLiteral("\nExec=") + XdgAutostartRegistrar::execLine(agent) +
                             QStringLiteral("\n");
        QVERIFY(QString::fromUtf8(entry.readAll()).contains(exec));

        first.kill();
        QVERIFY(first.waitForFinished());
    }
};

QTEST_GUILESS_MAIN(AgentProcessTest)
#include "tst_AgentProcess.moc"
