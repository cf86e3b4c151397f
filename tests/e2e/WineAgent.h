#pragma once

#include "AgentProcess.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace lumetra::e2e {

// The staged Windows agent under 64-bit wine, in a wine prefix of its own that lives and dies
// with this object, shown on the test session's X server and talking to the given fake servers.
class WineAgent final {
public:
    WineAgent(QString stageFolder, AgentProcess::Servers servers);
    ~WineAgent();
    Q_DISABLE_COPY_MOVE(WineAgent)

    // Makes the prefix (wineboot); false with errorText() when wine cannot.
    bool makePrefix();
    bool start();
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    // What the agent printed and what its log file holds so far.
    QString log();
    // The agent's log file: under wine the one sure record of its diagnostics.
    QString logFile() const;
    int count(const QString& line) const { return int(logFile().count(line)); }
    bool waitForExit(int timeoutMs);
    int exitCode() const { return m_process.exitCode(); }
    bool exitedNormally() const { return m_process.exitStatus() == QProcess::NormalExit; }
    // Another Windows program in the same prefix (wine's notepad, say), left running.
    bool startProgram(QProcess& process, const QString& program, const QStringList& arguments);
    // The prefix's Credential Manager entries under the agent's service name, as wine's reg
    // tool lists them.
    QStringList credentials();
    // The agent's data folder (%APPDATA%\<organisation>\<application>) inside the prefix.
    QString dataFolder() const;
    QString storeFolder() const { return dataFolder(); }
    QString prefix() const { return m_dir.filePath(QStringLiteral("prefix")); }
    QString errorText() const { return m_error; }

private:
    QProcessEnvironment environment() const;

    QString m_stage;
    AgentProcess::Servers m_servers;
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_output;
    QString m_error;
};

} // namespace lumetra::e2e
