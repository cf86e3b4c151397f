#include "UserModel.h"

#include <QJsonValue>

namespace lumetra {

namespace {

QJsonValue orNull(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

std::optional<QString> optionalText(const QJsonObject& json, const QString& key) {
    const QJsonValue value = json.value(key);
    if (!value.isString()) {
        return std::nullopt;
    }
    return value.toString();
}

} // namespace

QJsonObject UserModel::toJson() const {
    return QJsonObject{
        {QStringLiteral("employeeId"), employeeId},
        {QStringLiteral("email"), email},
        {QStringLiteral("fullName"), fullName},
        {QStringLiteral("accessToken"), accessToken},
        {QStringLiteral("refreshToken"), orNull(refreshToken)},
        {QStringLiteral("apiKey"), orNull(apiKey)},
        {QStringLiteral("organizationId"), orNull(organizationId)},
        {QStringLiteral("avatarUrl"), orNull(avatarUrl)},
    };
}

UserModel UserModel::fromJson(const QJsonObject& json) {
    return UserModel{
        .employeeId = json.value(QStringLiteral("employeeId")).toString(),
        .email = json.value(QStringLiteral("email")).toString(),
        .fullName = json.value(QStringLiteral("fullName")).toString(),
        .accessToken = json.value(QStringLiteral("accessToken")).toString(),
        .refreshToken = optionalText(json, QStringLiteral("refreshToken")),
        .apiKey = optionalText(json, QStringLiteral("apiKey")),
        .organizationId = optionalText(json, QStringLiteral("organizationId")),
        .avatarUrl = optionalText(json, QStringLiteral("avatarUrl")),
    };
}

} // namespace lumetra
