#include "AgentProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <unistd.h>

namespace lumetra::e2e {

namespace {
// One capture per work session within the first second or two of it.
constexpr auto kScreenshotTickMs = "1000";
} // namespace

AgentProcess::AgentProcess(Servers servers, std::optional<RunScript> runScript)
    : m_servers(std::move(servers))
    , m_runScript(std::move(runScript)) {
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

AgentProcess::~AgentProcess() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool AgentProcess::start() {
    if (!m_home.isValid()) {
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
    // On the test session's X server, whatever the tests around it use.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Qt speaks AT-SPI only when asked or when a screen reader said it runs.
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    env.insert(QStringLiteral("LUMETRA_TEST_API_URL"), m_servers.api);
    env.insert(QStringLiteral("LUMETRA_TEST_ACCOUNT_URL"), m_servers.account);
    env.insert(QStringLiteral("LUMETRA_TEST_GEOLOCATION_URL"), m_servers.geolocation);
    env.insert(QStringLiteral("LUMETRA_TEST_UPDATE_URL"), m_servers.update);
    env.insert(QStringLiteral("LUMETRA_TEST_SCREENSHOT_TICK_MS"),
               QString::fromLatin1(kScreenshotTickMs));
    if (!m_runScript) {
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral(LUMETRA_AGENT_PATH), {});
        return m_process.waitForStarted();
    }
    env.insert(QStringLiteral("LUMETRA_DEMO_SERVER_ARGS"),
               m_runScript->serverArguments.join(QLatin1Char(' ')));
    m_process.setProcessEnvironment(env);
    // The leader of its own group, as a terminal's job is.
    m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
    m_process.start(m_runScript->script, {QStringLiteral(LUMETRA_AGENT_PATH),
                                          m_runScript->serversProgram, m_runScript->stateFile});
    return m_process.waitForStarted();
}

qint64 AgentProcess::processId() {
    if (!m_runScript) {
        return m_process.processId();
    }
    if (m_agentPid == 0) {
        const QString agent = QFileInfo(QStringLiteral(LUMETRA_AGENT_PATH)).canonicalFilePath();
        for (const qint64 child : children()) {
            if (QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(child)) == agent) {
                m_agentPid = child;
            }
        }
    }
    return m_agentPid;
}

QList<qint64> AgentProcess::children() const {
    QList<qint64> out;
    const qint64 parent = m_process.processId();
    if (parent <= 0) {
        return out;
    }
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!isPid || !stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        // "pid (name) state ppid …": the name may hold blanks, so count from its end.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == parent) {
            out.append(pid);
        }
    }
    return out;
}

bool AgentProcess::exists(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    // An ended process that nobody reaped yet is gone all the same.
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

bool AgentProcess::signalGroup(int number) {
    return m_process.state() == QProcess::Running &&
           ::kill(-static_cast<pid_t>(m_process.processId()), number) == 0;
}

QString AgentProcess::log() {
    m_log += QString::fromUtf8(m_process.readAll());
    return m_log;
}

bool AgentProcess::signal(int number) {
    return m_process.state() == QProcess::Running &&
           ::kill(static_cast<pid_t>(m_process.processId()), number) == 0;
}

bool AgentProcess::waitForExit(int timeoutMs) {
    const bool ended =
        m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
    log();
    return ended;
}

QString AgentProcess::storeFolder() const {
    return m_home.filePath(QStringLiteral("data/Lumetra/lumetra-agent"));
}

} // namespace lumetra::e2e
