#include "LogCapture.h"

#include <QMutex>

namespace lumetra::test {

namespace {

QMutex g_mutex;
QStringList g_lines;
QtMessageHandler g_forward = nullptr;

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    {
        QMutexLocker lock(&g_mutex);
        g_lines.append(message);
    }
    if (g_forward) {
        g_forward(type, context, message);
    }
}

} // namespace

LogCapture::LogCapture() {
    QMutexLocker lock(&g_mutex);
    g_lines.clear();
    m_previous = qInstallMessageHandler(handler);
    // A capture inside another one shares its lines instead of forwarding to itself.
    if (m_previous != handler) {
        g_forward = m_previous;
    }
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(m_previous);
}

QStringList LogCapture::lines() const {
    QMutexLocker lock(&g_mutex);
    return g_lines;
}

int LogCapture::count(const QString& line) const {
    QMutexLocker lock(&g_mutex);
    return static_cast<int>(g_lines.count(line));
}

void LogCapture::clear() {
    QMutexLocker lock(&g_mutex);
    g_lines.clear();
}

} // namespace lumetra::test
