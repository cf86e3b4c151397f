#include "FakeServersProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>

namespace lumetra::e2e {

namespace {
constexpr int kStartMs = 30'000;
} // namespace

FakeServersProcess::FakeServersProcess(QString stateFile)
    : m_stateFile(std::move(stateFile)) {}

FakeServersProcess::~FakeServersProcess() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool FakeServersProcess::start() {
    const QString zero = QStringLiteral("0");
    // An update feed with nothing new, so no update dialog covers the screens.
    m_process.start(QStringLiteral(LUMETRA_FAKE_SERVERS_PATH),
                    {QStringLiteral("--account-port"), zero, QStringLiteral("--api-port"), zero,
                     QStringLiteral("--geo-port"), zero, QStringLiteral("--update-port"), zero,
                     QStringLiteral("--update-fault"), QStringLiteral("no-content"),
                     QStringLiteral("--state"), m_stateFile});
    if (!m_process.waitForStarted()) {
        m_error = m_process.errorString();
        return false;
    }
    const QDeadlineTimer deadline(kStartMs);
    QByteArray pending;
    while (m_urls.size() < 4 && !deadline.hasExpired()) {
        if (!m_process.waitForReadyRead(int(deadline.remainingTime()))) {
            break;
        }
        pending += m_process.readAllStandardOutput();
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            const QStringList parts = line.split(QLatin1Char(' '));
            if (parts.size() == 3 && parts.at(0) == QStringLiteral("[FakeServers]")) {
                m_urls.insert(parts.at(1), parts.at(2));
            }
        }
    }
    if (m_urls.size() < 4) {
        m_error = QStringLiteral("no addresses from the fake servers: ") +
                  QString::fromUtf8(m_process.readAllStandardError());
        return false;
    }
    return true;
}

bool FakeServersProcess::stop() {
    if (m_process.state() == QProcess::NotRunning) {
        return true;
    }
    m_process.terminate();
    const bool ended = m_process.waitForFinished(kStartMs);
    m_output += QString::fromUtf8(m_process.readAllStandardError());
    return ended && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

QJsonObject FakeServersProcess::state() const {
    QFile file(m_stateFile);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(file.readAll())
        .object()
        .value(QStringLiteral("state"))
        .toObject();
}

QString FakeServersProcess::log() {
    m_output += QString::fromUtf8(m_process.readAllStandardError());
    return m_output;
}

} // namespace lumetra::e2e
