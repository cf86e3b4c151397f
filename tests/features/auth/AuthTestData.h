#pragma once

#include "support/AuthFixture.h"

#include <QJsonArray>

namespace lumetra::test {

// A reply body as the client decodes it: nothing for no bytes, JSON when it parses, otherwise
// the text itself.
inline QJsonValue decodedBody(const QByteArray& body) {
    if (body.isEmpty()) {
        return QJsonValue(QJsonValue::Undefined);
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        return QString::fromUtf8(body);
    }
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

// Status 0 stands for a connection that could not be made; 2xx for a reply; anything else for
// an error status with that body.
inline void script(FakeAuthTransport& transport, const QString& path, int status,
                   const QByteArray& body) {
    if (status == 0) {
        transport.fail(path, HttpError::Kind::connectionError);
    } else if (status >= 200 && status < 300) {
        transport.reply(path, decodedBody(body), status);
    } else {
        transport.fail(path, HttpError::Kind::badResponse, status, decodedBody(body));
    }
}

inline QJsonValue orNull(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

inline QJsonObject holdersOf(const AuthFixture& f) {
    return QJsonObject{{QStringLiteral("accessToken"), orNull(f.accessToken.value())},
                       {QStringLiteral("apiKey"), orNull(f.apiKey.value())},
                       {QStringLiteral("employeeId"), orNull(f.employeeId.value())},
                       {QStringLiteral("companyName"), orNull(f.companyName.value())}};
}

inline QJsonObject storeOf(const AuthFixture& f) {
    QJsonObject result;
    for (auto it = f.store.values().constBegin(); it != f.store.values().constEnd(); ++it) {
        result.insert(it.key(), it.value());
    }
    return result;
}

inline QJsonValue userOf(const AuthFixture& f) {
    const std::optional<UserModel>& user = f.controller->state().user();
    return user ? QJsonValue(user->toJson()) : QJsonValue(QJsonValue::Null);
}

// The expected user in a table: JSON of a UserModel, or "null".
inline QJsonValue expectedUser(const QByteArray& json) {
    if (json == "null") {
        return QJsonValue(QJsonValue::Null);
    }
    return UserModel::fromJson(QJsonDocument::fromJson(json).object()).toJson();
}

} // namespace lumetra::test
