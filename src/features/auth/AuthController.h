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
    static constexpr auto kSignInExpired = "Your sign-in has expired. Please sign in again.";
    static constexpr auto kKeyringLockedAtStart =
        "The desktop keyring is locked, so no saved sign-in could be read. Please sign in.";
    static constexpr auto kNotKeptKeyringLocked =
        "Signed in for this session only: the desktop keyring is locked, so your sign-in will "
        "not be kept.";
    static constexpr auto kNotKeptNoKeyring =
        "Signed in for this session only: no desktop keyring was found, so your sign-in will "
        "not be kept.";

    AuthController(AuthHolders holders, SecureStore& secureStore, Preferences& preferences,
                   AuthTransport& transport, QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(AuthController)
    ~AuthController() override;

    const AuthState& state() const { return m_state; }

    // True when signed in. Failures end in a message in the state, never in an exception.
    QCoro::Task<bool> login(QString email, QString password);
    // True when a new access token was obtained. Never throws, never signs out: when the
    // server refuses the refresh token it announces signInExpired() and leaves the sign-out
    // to the screen that owns it. No answer or a server error is no refusal.
    QCoro::Task<bool> refreshToken();
    // Forgets the credentials; the preferences stay. After a refused refresh the sign-in
    // screen then says that the sign-in has expired.
    QCoro::Task<void> logout();
    // Restores a stored sign-in, if there is one.
    QCoro::Task<void> loadSavedSession();

    bool isLoggedIn() const;

    // The message the sign-in screen shows for a failed sign-in request.
    static QString extractError(const HttpError& error);

Q_SIGNALS:
    void stateChanged();
    // The server refused the refresh token: this sign-in is over. May come more than once.
    void signInExpired();

private:
    void setState(AuthState state);

    AuthHolders m_holders;
    SecureStore& m_secureStore;
    Preferences& m_preferences;
    AuthTransport& m_transport;
    AuthState m_state;
    // Set by a refused refresh, until the next sign-in or sign-out.
    bool m_refreshRefused = false;
};

} // namespace lumetra
