#include "WineAgent.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>

namespace lumetra::e2e {

namespace {
constexpr int kWinebootMs = 180'000;

QString wineProgram(const QString& name, const QString& fallback) {
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? fallback : found;
}
} // namespace

WineAgent::WineAgent(QString stageFolder, AgentProcess::Servers servers)
    : m_stage(std::move(stageFolder))
    , m_servers(std::move(servers)) {
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

WineAgent::~WineAgent() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
    // Everything else the prefix still runs (its services, a second program) ends with it.
    QProcess server;
    server.setProcessEnvironment(environment());
    server.start(
        wineProgram(QStringLiteral("wineserver"), QStringLiteral("/usr/lib/wine/wineserver64")),
        {QStringLiteral("--kill")});
    server.waitForFinished();
}

QProcessEnvironment WineAgent::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The test's own offscreen platform is not the Windows program's: it draws through wine.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("WINEPREFIX"), prefix());
    env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    env.insert(QStringLiteral("WINEARCH"), QStringLiteral("win64"));
    // No Mono or Gecko prompts, no desktop menu entries made for the prefix's programs.
    env.insert(QStringLiteral("WINEDLLOVERRIDES"),
               QStringLiteral("mscoree,mshtml=;winemenubuilder.exe=d"));
    env.insert(QStringLiteral("WINELOADER"),
               wineProgram(QStringLiteral("wine64"), QStringLiteral("/usr/lib/wine/wine64")));
    return env;
}

bool WineAgent::makePrefix() {
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    QProcess boot;
    boot.setProcessEnvironment(environment());
    boot.setProcessChannelMode(QProcess::MergedChannels);
    boot.start(environment().value(QStringLiteral("WINELOADER")),
               {QStringLiteral("wineboot"), QStringLiteral("--init")});
    if (!boot.waitForStarted()) {
        m_error = QStringLiteral("wine64 does not start (scripts/install-deps.sh installs it)");
        return false;
    }
    if (!boot.waitForFinished(kWinebootMs) || boot.exitCode() != 0) {
        m_error = QStringLiteral("wineboot failed:\n") + QString::fromLocal8Bit(boot.readAll());
        return false;
    }
    QProcess server;
    server.setProcessEnvironment(environment());
    server.start(
        wineProgram(QStringLiteral("wineserver"), QStringLiteral("/usr/lib/wine/wineserver64")),
        {QStringLiteral("--wait")});
    server.waitForFinished(kWinebootMs);
    return true;
}

bool WineAgent::start() {
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("LUMETRA_TEST_API_URL"), m_servers.api);
    env.insert(QStringLiteral("LUMETRA_TEST_ACCOUNT_URL"), m_servers.account);
    env.insert(QStringLiteral("LUMETRA_TEST_GEOLOCATION_URL"), m_servers.geolocation);
    env.insert(QStringLiteral("LUMETRA_TEST_UPDATE_URL"), m_servers.update);
    env.insert(QStringLiteral("LUMETRA_TEST_SCREENSHOT_TICK_MS"), QStringLiteral("1000"));
    m_process.setProcessEnvironment(env);
    m_process.start(env.value(QStringLiteral("WINELOADER")),
                    {QDir(m_stage).filePath(QStringLiteral("lumetra-agent.exe"))});
    if (!m_process.waitForStarted()) {
        m_error = m_process.errorString();
        return false;
    }
    return true;
}

bool WineAgent::startProgram(QProcess& process, const QString& program,
                             const QStringList& arguments) {
    process.setProcessEnvironment(environment());
    process.start(environment().value(QStringLiteral("WINELOADER")),
                  QStringList{program} + arguments);
    return process.waitForStarted();
}

QString WineAgent::dataFolder() const {
    // %APPDATA% is drive_c/users/<the Unix user>/AppData/Roaming.
    QDirIterator users(prefix() + QStringLiteral("/drive_c/users"),
                       QDir::Dirs | QDir::NoDotAndDotDot);
    while (users.hasNext()) {
        const QString folder =
            users.next() + QStringLiteral("/AppData/Roaming/Lumetra/lumetra-agent");
        if (QDir(folder).exists()) {
            return folder;
        }
    }
    return {};
}

QStringList WineAgent::credentials() {
    QProcess reg;
    reg.setProcessEnvironment(environment());
    reg.start(environment().value(QStringLiteral("WINELOADER")),
              {QStringLiteral("reg"), QStringLiteral("query"),
               QStringLiteral("HKCU\\Software\\Wine\\Credential Manager"), QStringLiteral("/s")});
    reg.waitForFinished(kWinebootMs);
    QStringList found;
    const QStringList lines = QString::fromLocal8Bit(reg.readAllStandardOutput()).split(u'\n');
    for (const QString& line : lines) {
        if (line.contains(QStringLiteral("Lumetra Time Tracking Agent/"))) {
            found << line.trimmed();
        }
    }
    return found;
}

QString WineAgent::logFile() const {
    const QString folder = dataFolder();
    QFile file(folder + QStringLiteral("/logs/lumetra-agent.log"));
    if (folder.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

QString WineAgent::log() {
    m_output += QString::fromUtf8(m_process.readAll());
    return m_output + QStringLiteral("\n--- log file ---\n") + logFile();
}

bool WineAgent::waitForExit(int timeoutMs) {
    const bool ended =
        m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
    log();
    return ended;
}

} // namespace lumetra::e2e
