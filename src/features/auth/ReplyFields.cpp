#include "ReplyFields.h"

#include "ReplyFormatError.h"
#include "ReplyText.h"

#include <QStringList>
#include <limits>

namespace lumetra {

namespace {

bool isMissing(const QJsonValue& value) {
    return value.isNull() || value.isUndefined();
}

ReplyFormatError wrongType(const QString& key, const char* expected) {
    return ReplyFormatError(
        QStringLiteral("reply field \"%1\" is not %2").arg(key, QString::fromLatin1(expected)));
}

} // namespace

ReplyFields::ReplyFields(const QJsonValue& body) {
    if (!body.isObject()) {
        throw ReplyFormatError(QStringLiteral("reply body is not a JSON object"));
    }
    m_body = body.toObject();
}

std::optional<QString> ReplyFields::text(const QString& key) const {
    const QJsonValue value = m_body.value(key);
    if (isMissing(value)) {
        return std::nullopt;
    }
    if (!value.isString()) {
        throw wrongType(key, "a text");
    }
    return value.toString();
}

QString ReplyFields::textOr(const QString& key, const QString& fallback) const {
    return text(key).value_or(fallback);
}

QString ReplyFields::anyAsText(const QString& key) const {
    const QJsonValue value = m_body.value(key);
    return isMissing(value) ? QString() : ReplyText::of(value);
}

std::optional<QJsonObject> ReplyFields::object(const QString& key) const {
    const QJsonValue value = m_body.value(key);
    if (isMissing(value)) {
        return std::nullopt;
    }
    if (!value.isObject()) {
        throw wrongType(key, "an object");
    }
    return value.toObject();
}

std::optional<int> ReplyFields::integer(const QString& key) const {
    const QJsonValue value = m_body.value(key);
    if (isMissing(value)) {
        return std::nullopt;
    }
    if (!ReplyText::isInteger(value) || value.toInteger() > std::numeric_limits<int>::max() ||
        value.toInteger() < std::numeric_limits<int>::min()) {
        throw wrongType(key, "an integer");
    }
    return static_cast<int>(value.toInteger());
}

QString ReplyFields::keysText(const QJsonValue& body) {
    if (isMissing(body)) {
        return QStringLiteral("null");
    }
    if (!body.isObject()) {
        throw ReplyFormatError(QStringLiteral("reply body is not a JSON object"));
    }
    return QLatin1Char('[') + body.toObject().keys().join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace lumetra
