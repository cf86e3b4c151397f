#pragma once

#include "core/utils/ErrorText.h"

#include <QDateTime>
#include <QString>
#include <exception>
#include <optional>

namespace lumetra::home {

// One printed diagnostic line.
void log(const QString& line);
// A local time in log lines: "2025-03-07 14:05:09.042".
QString logTime(const QDateTime& time);
// A missing value prints as "null".
QString orNull(const std::optional<QString>& value);
QString orNull(const std::optional<quint32>& value);

inline const QString kWork = QStringLiteral("WORK");
inline const QString kBreak = QStringLiteral("BREAK");
inline const QString kIdle = QStringLiteral("IDLE");

} // namespace lumetra::home
