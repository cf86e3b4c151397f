#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

namespace lumetra {

// The signed-in employee as sign-in and restore know them. Kept in memory only.
struct UserModel final {
    QString employeeId;
    QString email;
    QString fullName;
    QString accessToken;
    std::optional<QString> refreshToken;
    std::optional<QString> apiKey;
    std::optional<QString> organizationId;
    std::optional<QString> avatarUrl;

    bool operator==(const UserModel&) const = default;

    // Keys "employeeId" … "avatarUrl"; none as null.
    QJsonObject toJson() const;
    static UserModel fromJson(const QJsonObject& json);
};

} // namespace lumetra
