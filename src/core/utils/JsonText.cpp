#include "JsonText.h"

#include "LogText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QStringList>
#include <QVariant>
#include <cmath>

namespace lumetra::JsonText {

namespace {

const QString kRedacted = QStringLiteral("<redacted>");

bool holdsSecret(const QString& key) {
    static const QStringList secretKeys{
        QStringLiteral("access"),       QStringLiteral("refresh"),       QStringLiteral("token"),
        QStringLiteral("sso_token"),    QStringLiteral("api_key"),       QStringLiteral("password"),
        QStringLiteral("access_token"), QStringLiteral("refresh_token"),
    };
    return secretKeys.contains(key, Qt::CaseInsensitive);
}

// A whole real that Qt does not hold as an integer keeps a ".0": it must not read as one.
QString withFraction(double value, QString text) {
    if (std::isfinite(value) && std::trunc(value) == value && !text.contains(u'e')) {
        text += QStringLiteral(".0");
    }
    return text;
}

QString compact(const QJsonValue& value) {
    if (value.isArray()) {
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    }
    if (value.isObject()) {
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    // A scalar: wrap it so the writer quotes and escapes it, then unwrap.
    const QString wrapped =
        QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

bool isInteger(const QJsonValue& value) {
    return value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong;
}

bool isMissing(const QJsonValue& value) {
    return value.isNull() || value.isUndefined();
}

std::optional<QString> toText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return std::nullopt;
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        if (isInteger(value)) {
            return QString::number(value.toInteger());
        }
        const double d = value.toDouble();
        return withFraction(d, QString::number(d, 'g', 17));
    }
    case QJsonValue::Array:
    case QJsonValue::Object:
        return compact(value);
    }
    return std::nullopt;
}

QString forMessage(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        if (isInteger(value)) {
            return QString::number(value.toInteger());
        }
        const double d = value.toDouble();
        return withFraction(d, QString::number(d, 'g', QLocale::FloatingPointShortest));
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        QStringList items;
        for (const QJsonValue& item : value.toArray()) {
            items.append(forMessage(item));
        }
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case QJsonValue::Object: {
        QStringList items;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            items.append(it.key() + QStringLiteral(": ") + forMessage(it.value()));
        }
        return QLatin1Char('{') + items.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    }
    return QString();
}

QJsonValue redacted(const QJsonValue& value) {
    if (value.isArray()) {
        QJsonArray result;
        for (const QJsonValue& item : value.toArray()) {
            result.append(redacted(item));
        }
        return result;
    }
    if (value.isObject()) {
        QJsonObject result;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            result.insert(it.key(),
                          holdsSecret(it.key()) ? QJsonValue(kRedacted) : redacted(it.value()));
        }
        return result;
    }
    return value;
}

QString forLog(const QJsonValue& body) {
    if (isMissing(body)) {
        return QStringLiteral("null");
    }
    if (body.isString()) {
        // A reply that was not labelled JSON may still be JSON, tokens included.
        QJsonParseError error{};
        const QJsonDocument parsed = QJsonDocument::fromJson(body.toString().toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && (parsed.isObject() || parsed.isArray())) {
            return compact(redacted(parsed.isObject() ? QJsonValue(parsed.object())
                                                      : QJsonValue(parsed.array())));
        }
        // An error page stays one short log line.
        return LogText::excerpt(body.toString());
    }
    return LogText::excerpt(compact(redacted(body)));
}

} // namespace lumetra::JsonText
