#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <optional>

namespace lumetra::e2e {

// The real agent program with a home of its own, shown on the test session's X server and
// talking to the given fake servers.
class AgentProcess final {
public:
    struct Servers {
        QString api;
        QString account;
        QString geolocation;
        QString update;
    };

    // Started by the demo's run script, which also runs the fake servers, as a person does.
    struct RunScript {
        QString script;
        QString serversProgram;
        QString stateFile;
        QStringList serverArguments;
    };

    explicit AgentProcess(Servers servers, std::optional<RunScript> runScript = std::nullopt);
    ~AgentProcess();
    Q_DISABLE_COPY_MOVE(AgentProcess)

    bool start();
    // The agent's own process, also when a run script started it (0 until it is there).
    qint64 processId();
    // Sent to the process group of the program started, as a terminal's Ctrl+C is.
    bool signalGroup(int number);
    // Whether a process of this id runs.
    static bool exists(qint64 pid);
    // The children of the program started, by process id.
    QList<qint64> children() const;
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    // Everything it has logged so far.
    QString log();
    // How often line has been logged so far.
    int count(const QString& line) { return int(log().count(line)); }
    bool signal(int number);
    // Waits for the end; false when it did not end in time.
    bool waitForExit(int timeoutMs);
    int exitCode() const { return m_process.exitCode(); }
    bool exitedNormally() const { return m_process.exitStatus() == QProcess::NormalExit; }
    // Where its store lives.
    QString storeFolder() const;
    QString errorText() const { return m_process.errorString(); }

private:
    Servers m_servers;
    std::optional<RunScript> m_runScript;
    qint64 m_agentPid = 0;
    QTemporaryDir m_home;
    QProcess m_process;
    QString m_log;
};

} // namespace lumetra::e2e
