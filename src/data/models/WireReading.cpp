#include "WireReading.h"

#include "core/utils/JsonText.h"

#include <cmath>

namespace lumetra::WireReading {

namespace {

bool missing(const QJsonValue& v) {
    return v.isUndefined() || v.isNull();
}

[[noreturn]] void wrongType(const QString& key, const char* expected) {
    throw WireFormatError(
        QStringLiteral("\"%1\" is not %2.").arg(key, QLatin1StringView(expected)));
}

} // namespace

QString text(const QJsonObject& json, const QString& key, const QString& fallback) {
    const QJsonValue v = json.value(key);
    if (missing(v)) {
        return fallback;
    }
    if (!v.isString()) {
        wrongType(key, "a text");
    }
    return v.toString();
}

QString anyAsText(const QJsonObject& json, const QString& key) {
    return JsonText::toText(json.value(key)).value_or(QString());
}

qint64 truncatedNumber(const QJsonObject& json, const QString& key) {
    const QJsonValue v = json.value(key);
    if (missing(v)) {
        return 0;
    }
    if (!v.isDouble()) {
        wrongType(key, "a number");
    }
    if (JsonText::isInteger(v)) {
        return v.toInteger();
    }
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) {
        wrongType(key, "a number in range");
    }
    return static_cast<qint64>(std::trunc(d));
}

QJsonArray array(const QJsonObject& json, const QString& key) {
    const QJsonValue v = json.value(key);
    if (missing(v)) {
        return {};
    }
    if (!v.isArray()) {
        wrongType(key, "a list");
    }
    return v.toArray();
}

} // namespace lumetra::WireReading
