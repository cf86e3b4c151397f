#pragma once

#include "WireFormatError.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace lumetra::WireReading {

// Strict readers for reply keys: absent or null gives the fallback, any other type than the
// expected one fails the whole reading.
QString text(const QJsonObject& json, const QString& key, const QString& fallback);
QString anyAsText(const QJsonObject& json, const QString& key);
qint64 truncatedNumber(const QJsonObject& json, const QString& key);
QJsonArray array(const QJsonObject& json, const QString& key);

} // namespace lumetra::WireReading
