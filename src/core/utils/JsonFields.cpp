#include "JsonFields.h"

#include "JsonText.h"

#include <QStringList>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace lumetra {

JsonFields::JsonFields(QJsonObject object, WrongType wrongType)
    : m_object(std::move(object))
    , m_wrongType(wrongType) {}

void JsonFields::fail(const QString& key, const char* expected) const {
    m_wrongType(key, expected);
    // Only reached when the caller's report forgot to throw: the reading still ends here.
    throw std::logic_error("a JSON field of the wrong type was reported without an error");
}

std::optional<QString> JsonFields::text(const QString& key) const {
    const QJsonValue value = m_object.value(key);
    if (JsonText::isMissing(value)) {
        return std::nullopt;
    }
    if (!value.isString()) {
        fail(key, "a text");
    }
    return value.toString();
}

QString JsonFields::textOr(const QString& key, const QString& fallback) const {
    return text(key).value_or(fallback);
}

QString JsonFields::anyAsText(const QString& key) const {
    return JsonText::toText(m_object.value(key)).value_or(QString());
}

QString JsonFields::anyForMessage(const QString& key) const {
    const QJsonValue value = m_object.value(key);
    return JsonText::isMissing(value) ? QString() : JsonText::forMessage(value);
}

std::optional<QJsonObject> JsonFields::object(const QString& key) const {
    const QJsonValue value = m_object.value(key);
    if (JsonText::isMissing(value)) {
        return std::nullopt;
    }
    if (!value.isObject()) {
        fail(key, "an object");
    }
    return value.toObject();
}

std::optional<int> JsonFields::integer(const QString& key) const {
    const QJsonValue value = m_object.value(key);
    if (JsonText::isMissing(value)) {
        return std::nullopt;
    }
    if (!JsonText::isInteger(value) || value.toInteger() > std::numeric_limits<int>::max() ||
        value.toInteger() < std::numeric_limits<int>::min()) {
        fail(key, "an integer");
    }
    return static_cast<int>(value.toInteger());
}

qint64 JsonFields::truncatedNumber(const QString& key) const {
    const QJsonValue value = m_object.value(key);
    if (JsonText::isMissing(value)) {
        return 0;
    }
    if (!value.isDouble()) {
        fail(key, "a number");
    }
    if (JsonText::isInteger(value)) {
        return value.toInteger();
    }
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) {
        fail(key, "a number in range");
    }
    return static_cast<qint64>(std::trunc(d));
}

QJsonArray JsonFields::array(const QString& key) const {
    const QJsonValue value = m_object.value(key);
    if (JsonText::isMissing(value)) {
        return {};
    }
    if (!value.isArray()) {
        fail(key, "a list");
    }
    return value.toArray();
}

QString JsonFields::keysText(const QJsonObject& object) {
    return QLatin1Char('[') + object.keys().join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace lumetra
