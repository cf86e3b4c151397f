#pragma once

#include <QDateTime>
#include <QString>

namespace lumetra::PlatformUtils {

// The API's date-time text: the instant in UTC as "yyyy-MM-dd HH:mm:ss", no zone, no fraction.
QString formatApiDateTime(const QDateTime& time);
// Seconds as HH:MM:SS; hours keep counting past 99.
QString formatDuration(qint64 seconds);

} // namespace lumetra::PlatformUtils
