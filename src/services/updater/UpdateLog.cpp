#include "UpdateLog.h"

#include "core/Clock.h"
#include "core/utils/LogText.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>

namespace lumetra {

UpdateLog::UpdateLog(QString path, const Clock& clock)
    : m_path(std::move(path))
    , m_clock(clock) {}

QString UpdateLog::formatTime(qint64 epochMicros) {
    const qint64 ms = epochMicros >= 0 ? epochMicros / 1000 : (epochMicros - 999) / 1000;
    const qint64 micros = epochMicros - ms * 1000;
    QString text =
        QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (micros != 0) {
        text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    }
    return text;
}

void UpdateLog::write(const QString& message) const {
    // The clock keeps milliseconds; the microsecond digits only appear where a clock has them.
    // Messages carry the server's texts: whatever they hold, each stays one line.
    const QString line = QLatin1Char('[') + formatTime(m_clock.nowMs() * 1000) +
                         QStringLiteral("] ") + LogText::escaped(message);
    qInfo().noquote() << line.trimmed();
    QFile file(m_path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        file.write((line + QLatin1Char('\n')).toUtf8());
    }
}

} // namespace lumetra
