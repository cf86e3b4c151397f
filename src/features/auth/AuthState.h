#pragma once

#include "data/models/UserModel.h"

#include <QString>
#include <optional>

namespace lumetra {

// What the sign-in screen and the side menu show. Replaced whole on every change.
class AuthState final {
public:
    // Not loading, no error, no user.
    AuthState() = default;
    AuthState(bool isLoading, std::optional<QString> error, std::optional<UserModel> user,
              std::optional<QString> notice = std::nullopt)
        : m_isLoading(isLoading)
        , m_error(std::move(error))
        , m_user(std::move(user))
        , m_notice(std::move(notice)) {}

    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<UserModel>& user() const { return m_user; }
    // A remark about the sign-in that is no failure, such as that it will not be kept; it
    // stays until the next sign-in or sign-out.
    const std::optional<QString>& notice() const { return m_notice; }

    // isLoading and user keep their values when not given, and the notice always; the error
    // is always replaced, so a copy that names none clears it.
    AuthState copyWith(std::optional<bool> isLoading = std::nullopt,
                       std::optional<QString> error = std::nullopt,
                       std::optional<UserModel> user = std::nullopt) const {
        return AuthState(isLoading.value_or(m_isLoading), std::move(error),
                         user ? std::move(user) : m_user, m_notice);
    }

    bool operator==(const AuthState&) const = default;

private:
    bool m_isLoading = false;
    std::optional<QString> m_error;
    std::optional<UserModel> m_user;
    std::optional<QString> m_notice;
};

} // namespace lumetra
