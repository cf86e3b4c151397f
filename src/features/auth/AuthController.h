#pragma once

#include "AuthHolders.h"
#include "AuthState.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

namespace lumetra {

class AuthTransport;
class HttpError;
class Preferences;
class SecureStore;

// Owns the employee's identity: signs in (password check on the account server, token
// exchange on the API server), keeps the credentials in the secure store, restores them at the
// next start, refreshes the access token and forgets everything at sign-out. Publishes token,
// employee id and company name through the registry's holders.
class AuthController final : public QObject {
    Q_OBJECT

public:
    static constexpr auto kUnreachable =
        "Unable to reach the server. Please check your internet connection.";
    static constexpr auto kSomethingWentWrong = "Something went wrong. Please try again.";

    AuthController(AuthHolders holders, SecureStore& secureStore, Preferences& preferences,
                   AuthTransport& transport, QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(AuthController)
    ~AuthController() override;

    const AuthState& state() const { return m_state; }

    // True when signed in. Failures end in a message in the state, never in an exception.
    QCoro::Task<bool> login(QString email, QString password);
    // True when a new access token was obtained. Never throws, never signs out.
    QCoro::Task<bool> refreshToken();
    // Forgets the credentials; the preferences stay.
    QCoro::Task<void> logout();
    // Restores a stored sign-in, if there is one.
    QCoro::Task<void> loadSavedSession();

    bool isLoggedIn() const;

    // The message the sign-in screen shows for a failed sign-in request.
    static QString extractError(const HttpError& error);

Q_SIGNALS:
    void stateChanged();

private:
    void setState(AuthState state);

    AuthHolders m_holders;
    SecureStore& m_secureStore;
    Preferences& m_preferences;
    AuthTransport& m_transport;
    AuthState m_state;
};

} // namespace lumetra
