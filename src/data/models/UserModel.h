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
    // "UserModel(employeeId: 7, email: …, …, avatarUrl: null)". Carries the tokens: for
    // debugging by hand, never for a log line.
    QString toString() const;
};

} // namespace lumetra
