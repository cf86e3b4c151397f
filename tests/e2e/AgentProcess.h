#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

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

    explicit AgentProcess(Servers servers);
    ~AgentProcess();
    Q_DISABLE_COPY_MOVE(AgentProcess)

    bool start();
    qint64 processId() const { return m_process.processId(); }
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
    QTemporaryDir m_home;
    QProcess m_process;
    QString m_log;
};

} // namespace lumetra::e2e
