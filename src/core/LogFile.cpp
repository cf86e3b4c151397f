#include "LogFile.h"

#include "Clock.h"

#include <QDateTime>
#include <QDir>
#include <QMutexLocker>
#include <cstdio>
#include <memory>

namespace lumetra {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

std::unique_ptr<LogFile>& current() {
    static std::unique_ptr<LogFile> file;
    return file;
}

QtMessageHandler& terminal() {
    static QtMessageHandler handler = nullptr;
    return handler;
}

} // namespace

LogFile::LogFile(QString path, Clock& clock, qint64 maxBytes, int keptFiles)
    : m_path(std::move(path))
    , m_clock(clock)
    , m_maxBytes(maxBytes)
    , m_keptFiles(keptFiles)
    , m_file(m_path) {}

bool LogFile::install(const QString& folder, Clock& clock, qint64 maxBytes, int keptFiles) {
    uninstall();
    const bool made = QDir().mkpath(folder);
    if (made) {
        QFile::setPermissions(folder, kOwnerOnly | QFileDevice::ExeOwner);
    }
    std::unique_ptr<LogFile> file(
        new LogFile(QDir(folder).filePath(fileName()), clock, maxBytes, keptFiles));
    if (!made || !file->open()) {
        std::fprintf(stderr,
                     "[Log] Cannot write the log file in %s: lines go to the terminal "
                     "only\n",
                     qUtf8Printable(folder));
        return false;
    }
    current() = std::move(file);
    terminal() = qInstallMessageHandler(&LogFile::handle);
    return true;
}

void LogFile::uninstall() {
    if (!current()) {
        return;
    }
    qInstallMessageHandler(terminal());
    terminal() = nullptr;
    current().reset();
}

void LogFile::handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (const QtMessageHandler previous = terminal()) {
        previous(type, context, message);
    }
    if (LogFile* file = current().get()) {
        file->write(qFormatLogMessage(type, context, message));
    }
}

bool LogFile::open() {
    const bool existed = m_file.exists();
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append, kOwnerOnly)) {
        return false;
    }
    if (existed) {
        m_file.setPermissions(kOwnerOnly);
    }
    return true;
}

void LogFile::write(const QString& line) {
    // Lines may come from worker threads too.
    QMutexLocker lock(&m_mutex);
    if (!m_file.isOpen()) {
        return;
    }
    const QString stamp = QDateTime::fromMSecsSinceEpoch(m_clock.nowMs())
                              .toOffsetFromUtc(0)
                              .toString(Qt::ISODateWithMs);
    QByteArray bytes = (stamp + u' ' + line).toUtf8();
    bytes.replace('\n', ' ');
    bytes.append('\n');
    if (m_file.size() > 0 && m_file.size() + bytes.size() > m_maxBytes) {
        rollOver();
        if (!m_file.isOpen()) {
            return;
        }
    }
    m_file.write(bytes);
    // A crash right after must not take the line with it.
    m_file.flush();
}

void LogFile::rollOver() {
    m_file.close();
    QFile::remove(m_path + QStringLiteral(".%1").arg(m_keptFiles));
    for (int n = m_keptFiles - 1; n >= 1; --n) {
        QFile::rename(m_path + QStringLiteral(".%1").arg(n),
                      m_path + QStringLiteral(".%1").arg(n + 1));
    }
    if (m_keptFiles > 0) {
        QFile::rename(m_path, m_path + QStringLiteral(".1"));
    } else {
        QFile::remove(m_path);
    }
    open();
}

} // namespace lumetra
