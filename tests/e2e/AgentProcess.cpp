#include "AgentProcess.h"

#include <csignal>

namespace lumetra::e2e {

namespace {
// One capture per work session within the first second or two of it.
constexpr auto kScreenshotTickMs = "1000";
} // namespace

AgentProcess::AgentProcess(Servers servers)
    : m_servers(std::move(servers)) {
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
    m_process.setProcessEnvironment(env);
    m_process.start(QStringLiteral(LUMETRA_AGENT_PATH), {});
    return m_process.waitForStarted();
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
