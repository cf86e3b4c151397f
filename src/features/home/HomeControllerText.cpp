#include "HomeControllerText.h"

#include "core/utils/LogText.h"

#include <QDebug>

namespace lumetra::home {

void log(const QString& line) {
    qInfo().noquote() << line;
}

QString logTime(const QDateTime& time) {
    // The clock has millisecond resolution, so the microsecond digits are always zero and
    // never printed.
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString orNull(const std::optional<QString>& value) {
    // Task and project ids come from the server: nothing in them may start a line of ours.
    return value ? LogText::escaped(*value) : QStringLiteral("null");
}

QString orNull(const std::optional<quint32>& value) {
    return value ? QString::number(*value) : QStringLiteral("null");
}

} // namespace lumetra::home
