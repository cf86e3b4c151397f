#include "AuthController.h"

#include "AuthTransport.h"
#include "SignInReply.h"
#include "core/config/AppConfig.h"
#include "core/di/TextHolder.h"
#include "core/utils/JsonText.h"
#include "core/utils/LogText.h"
#include "data/api/HttpError.h"
#include "services/credentials/CredentialKeys.h"
#include "services/credentials/SecureStore.h"
#include "services/preferences/Preferences.h"

#include <QDebug>
#include <QJsonObject>
#include <QPointer>
#include <array>
#include <exception>
#include <utility>

namespace lumetra {

namespace {

const QString kPasswordCheckPath = QStringLiteral("/api/mobile-token/");
const QString kExchangePath = QStringLiteral("/lumetra/token/sso-exchange/");
const QString kRefreshPath = QStringLiteral("/lumetra/token/refresh/");

// Names and keys in these lines come from the server.
void authLog(const QString& line) {
    qInfo().noquote() << QStringLiteral("[AUTH] ") + LogText::escaped(line);
}

QString statusText(std::optional<int> status) {
    return status ? QString::number(*status) : QStringLiteral("null");
}

std::optional<QString> noneWhenEmpty(const std::optional<QString>& text) {
    return text && !text->isEmpty() ? text : std::nullopt;
}

// What the sign-in screen or the home screen says about where the sign-in is kept.
std::optional<QString> noticeFor(SecureStore::Keeping keeping) {
    switch (keeping) {
    case SecureStore::Keeping::kept:
        break;
    case SecureStore::Keeping::keyringLocked:
        return QString::fromLatin1(AuthController::kNotKeptKeyringLocked);
    case SecureStore::Keeping::noKeyring:
        return QString::fromLatin1(AuthController::kNotKeptNoKeyring);
    }
    return std::nullopt;
}

struct StoredIdentity {
    std::optional<QString> fullName;
    std::optional<QString> email;
    std::optional<QString> companyName;
};

// Touches only the store, which outlives any controller.
QCoro::Task<StoredIdentity> readIdentity(SecureStore& store) {
    StoredIdentity identity;
    identity.fullName = co_await store.read(CredentialKeys::fullName);
    identity.email = co_await store.read(CredentialKeys::email);
    identity.companyName = co_await store.read(CredentialKeys::companyName);
    co_return identity;
}

} // namespace

AuthController::AuthController(AuthHolders holders, SecureStore& secureStore,
                               Preferences& preferences, AuthTransport& transport, QObject* parent)
    : QObject(parent)
    , m_holders(holders)
    , m_secureStore(secureStore)
    , m_preferences(preferences)
    , m_transport(transport) {}

AuthController::~AuthController() = default;

bool AuthController::isLoggedIn() const {
    return m_state.user().has_value() || m_holders.accessToken.isSet();
}

void AuthController::setState(AuthState state) {
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

// Every co_await below may outlive this controller (the sign-in screen can go while a request
// is out): `self` is checked after each one before a member is touched again.
QCoro::Task<bool> AuthController::login(QString email, QString password) {
    const QPointer<AuthController> self(this);
    setState(m_state.copyWith(true));
    try {
        const QString accountBase = AppConfig::accountBaseUrl();
        authLog(QStringLiteral("POST ") + accountBase + kPasswordCheckPath);
        const QJsonObject credentials{
            {QStringLiteral("username"), email.trimmed()},
            {QStringLiteral("password"), password},
            {QStringLiteral("app"), QStringLiteral("rari")},
        };
        const HttpResponse checked =
            co_await m_transport.post(accountBase, kPasswordCheckPath, credentials);
        if (!self) {
            co_return false;
        }
        const std::optional<QString> ssoToken =
            SignInReply::fields(checked.body).text(QStringLiteral("token"));

        const QString apiBase = AppConfig::apiBaseUrl();
        authLog(QStringLiteral("POST ") + apiBase + kExchangePath);
        const QJsonObject exchangeRequest{
            {QStringLiteral("sso_token"),
             ssoToken ? QJsonValue(*ssoToken) : QJsonValue(QJsonValue::Null)},
        };
        const HttpResponse exchanged =
            co_await m_transport.post(apiBase, kExchangePath, exchangeRequest);
        if (!self) {
            co_return false;
        }
        authLog(QStringLiteral("status=") + QString::number(exchanged.status));
        authLog(QStringLiteral("response keys=") + SignInReply::keysText(exchanged.body));

        const JsonFields reply = SignInReply::fields(exchanged.body);
        const std::optional<QString> access = reply.text(QStringLiteral("access"));
        const std::optional<QString> refresh = reply.text(QStringLiteral("refresh"));
        const QString employeeId = reply.anyForMessage(QStringLiteral("emp_id"));
        const QString fullName = reply.textOr(QStringLiteral("full_name"), QString());
        const QString companyName = reply.textOr(QStringLiteral("company_name"), QString());
        authLog(QStringLiteral("login OK — emp_id=%1 full_name=\"%2\" company=\"%3\"")
                    .arg(employeeId, fullName, companyName));

        if (const std::optional<QJsonObject> settings = reply.object(QStringLiteral("settings"))) {
            const std::optional<int> perHour =
                SignInReply::fields(*settings).integer(QStringLiteral("screenshots_per_hour"));
            if (perHour) {
                m_preferences.setScreenshotsPerHour(*perHour);
            }
        }

        const UserModel user{
            .employeeId = employeeId,
            .email = email,
            .fullName = fullName,
            .accessToken = access.value_or(QString()),
            .refreshToken = refresh,
            .apiKey = std::nullopt,
            .organizationId = std::nullopt,
            .avatarUrl = std::nullopt,
        };

        const std::array<std::pair<QString, std::optional<QString>>, 6> writes{{
            {CredentialKeys::accessToken, access},
            {CredentialKeys::refreshToken, refresh},
            {CredentialKeys::employeeId, employeeId},
            {CredentialKeys::fullName, fullName},
            {CredentialKeys::email, email},
            {CredentialKeys::companyName, companyName},
        }};
        for (const auto& [key, value] : writes) {
            co_await m_secureStore.write(key, value);
            if (!self) {
                co_return false;
            }
        }

        // A locked or missing keyring took the secrets into memory: the employee is told.
        const SecureStore::Keeping keeping = co_await m_secureStore.keeping();
        if (!self) {
            co_return false;
        }

        m_holders.accessToken.set(access);
        m_holders.employeeId.set(employeeId);
        m_holders.companyName.set(noneWhenEmpty(companyName));
        m_refreshRefused = false;
        setState(AuthState(false, std::nullopt, user, noticeFor(keeping)));
        co_return true;
    } catch (const HttpError& e) {
        authLog(QStringLiteral("type=") + HttpError::kindName(e.kind()) +
                QStringLiteral(" status=") + statusText(e.status()));
        authLog(QStringLiteral("response body=") +
                (e.response() ? JsonText::forLog(e.response()->body) : QStringLiteral("null")));
        const QString message = extractError(e);
        authLog(QStringLiteral("extracted error=\"%1\"").arg(message));
        if (self) {
            setState(m_state.copyWith(false, message));
        }
        co_return false;
    } catch (const std::exception& e) {
        authLog(QStringLiteral("unexpected error: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        authLog(QStringLiteral("unexpected error: unknown failure"));
    }
    if (self) {
        setState(m_state.copyWith(false, QString::fromLatin1(kSomethingWentWrong)));
    }
    co_return false;
}

QCoro::Task<bool> AuthController::refreshToken() {
    const QPointer<AuthController> self(this);
    try {
        const std::optional<QString> stored =
            co_await m_secureStore.read(CredentialKeys::refreshToken);
        if (!self || !stored) {
            co_return false;
        }
        const QJsonObject request{{QStringLiteral("refresh"), *stored}};
        std::optional<HttpResponse> answered;
        bool refused = false;
        try {
            answered = co_await m_transport.post(AppConfig::apiBaseUrl(), kRefreshPath, request);
        } catch (const HttpError& e) {
            // Only the server's "no" ends the sign-in; a lost connection or a server error
            // says nothing about the token.
            refused = e.status() == 401;
        }
        if (!self) {
            co_return false;
        }
        if (!answered) {
            if (refused) {
                m_refreshRefused = true;
                Q_EMIT signInExpired();
            }
            co_return false;
        }
        const HttpResponse& response = *answered;
        // A new "refresh" in the reply is not taken: the stored refresh token stays.
        const JsonFields reply = SignInReply::fields(response.body);
        const std::optional<QString> access = reply.text(QStringLiteral("access"));
        if (!access) {
            co_return false;
        }
        // The new token is used whether or not it can be kept: a store that refuses writes
        // must not turn every refresh into a 401.
        std::optional<QString> notSaved;
        try {
            co_await m_secureStore.write(CredentialKeys::accessToken, access);
        } catch (const std::exception& e) {
            notSaved = QString::fromUtf8(e.what());
        }
        if (!self) {
            co_return false;
        }
        if (notSaved) {
            authLog(QStringLiteral("Could not save the refreshed token: ") + *notSaved);
            notSaved.reset();
        }
        m_holders.accessToken.set(access);

        const std::optional<QString> fullName = reply.text(QStringLiteral("full_name"));
        const std::optional<QString> email = reply.text(QStringLiteral("email"));
        const std::optional<QString> companyName = reply.text(QStringLiteral("company_name"));
        const std::array<std::pair<QString, std::optional<QString>>, 3> writes{{
            {CredentialKeys::fullName, fullName},
            {CredentialKeys::email, email},
            {CredentialKeys::companyName, companyName},
        }};
        for (const auto& [key, value] : writes) {
            if (!value) {
                continue;
            }
            try {
                co_await m_secureStore.write(key, value);
            } catch (const std::exception& e) {
                notSaved = QString::fromUtf8(e.what());
            }
            if (!self) {
                co_return false;
            }
            if (notSaved) {
                authLog(QStringLiteral("Could not save the refreshed identity: ") + *notSaved);
                notSaved.reset();
            }
        }
        if (companyName) {
            m_holders.companyName.set(noneWhenEmpty(companyName));
        }

        if (fullName || email) {
            const std::optional<QString> employeeId =
                co_await m_secureStore.read(CredentialKeys::employeeId);
            if (!self) {
                co_return false;
            }
            const std::optional<QString> apiKey =
                co_await m_secureStore.read(CredentialKeys::apiKey);
            if (!self) {
                co_return false;
            }
            const std::optional<UserModel>& current = m_state.user();
            const UserModel user{
                .employeeId = employeeId.value_or(QString()),
                .email = email     ? *email
                         : current ? current->email
                                   : QString(),
                .fullName = fullName  ? *fullName
                            : current ? current->fullName
                                      : QString(),
                .accessToken = *access,
                .refreshToken = std::nullopt,
                .apiKey = apiKey,
                .organizationId = std::nullopt,
                .avatarUrl = std::nullopt,
            };
            setState(m_state.copyWith(std::nullopt, std::nullopt, user));
        }
        co_return true;
    } catch (...) {
        // A failed refresh is not an error of its own: the caller's 401 goes on to its owner.
    }
    co_return false;
}

QCoro::Task<void> AuthController::logout() {
    const QPointer<AuthController> self(this);
    try {
        co_await m_secureStore.deleteAll();
    } catch (const std::exception& e) {
        // Signing out still happens for this run; the line tells support what stayed behind.
        authLog(QStringLiteral("Could not delete saved credentials: ") +
                QString::fromUtf8(e.what()));
    }
    if (!self) {
        co_return;
    }
    m_holders.accessToken.set(std::nullopt);
    m_holders.apiKey.set(std::nullopt);
    m_holders.employeeId.set(std::nullopt);
    m_holders.companyName.set(std::nullopt);
    if (std::exchange(m_refreshRefused, false)) {
        authLog(QStringLiteral("Signed out: the server refused the refresh token"));
        setState(AuthState(false, QString::fromLatin1(kSignInExpired), std::nullopt));
        co_return;
    }
    setState(AuthState());
}

QCoro::Task<void> AuthController::loadSavedSession() {
    const QPointer<AuthController> self(this);
    SecureStore& store = m_secureStore;
    bool holdersSet = false;
    try {
        const std::optional<QString> token = co_await store.read(CredentialKeys::accessToken);
        const std::optional<QString> apiKey = co_await store.read(CredentialKeys::apiKey);
        const std::optional<QString> employeeId = co_await store.read(CredentialKeys::employeeId);
        if (!self) {
            co_return;
        }
        if (!token || !employeeId) {
            // A locked keyring reads as empty: the sign-in screen says why it is shown.
            const SecureStore::Keeping keeping = co_await store.keeping();
            if (self && keeping == SecureStore::Keeping::keyringLocked) {
                setState(
                    m_state.copyWith(std::nullopt, QString::fromLatin1(kKeyringLockedAtStart)));
            }
            co_return;
        }
        m_holders.accessToken.set(token);
        m_holders.apiKey.set(apiKey);
        m_holders.employeeId.set(employeeId);
        holdersSet = true;

        StoredIdentity identity = co_await readIdentity(store);
        if (!self) {
            co_return;
        }
        if (!identity.fullName || identity.fullName->isEmpty()) {
            // Sessions saved without a name get it from the server; the result does not
            // matter, a failed refresh still restores what is stored.
            co_await refreshToken();
            if (!self) {
                co_return;
            }
            identity = co_await readIdentity(store);
            if (!self) {
                co_return;
            }
        }
        m_holders.companyName.set(noneWhenEmpty(identity.companyName));
        const UserModel user{
            .employeeId = *employeeId,
            .email = identity.email.value_or(QString()),
            .fullName = identity.fullName.value_or(QString()),
            .accessToken = *token,
            .refreshToken = std::nullopt,
            .apiKey = apiKey,
            .organizationId = std::nullopt,
            .avatarUrl = std::nullopt,
        };
        setState(m_state.copyWith(std::nullopt, std::nullopt, user));
    } catch (const std::exception& e) {
        authLog(QStringLiteral("Could not restore the saved sign-in: ") +
                QString::fromUtf8(e.what()));
        // Half a restore would count as signed in without an identity: the employee signs in
        // again instead.
        if (self && holdersSet) {
            m_holders.accessToken.set(std::nullopt);
            m_holders.apiKey.set(std::nullopt);
            m_holders.employeeId.set(std::nullopt);
        }
    }
}

QString AuthController::extractError(const HttpError& error) {
    switch (error.kind()) {
    case HttpError::Kind::connectionTimeout:
    case HttpError::Kind::sendTimeout:
    case HttpError::Kind::receiveTimeout:
    case HttpError::Kind::connectionError:
    case HttpError::Kind::unknown:
        return QString::fromLatin1(kUnreachable);
    case HttpError::Kind::badCertificate:
    case HttpError::Kind::badResponse:
    case HttpError::Kind::cancelled:
        break;
    }

    if (error.response() && error.response()->body.isObject()) {
        const QJsonObject body = error.response()->body.toObject();
        // "detail" wins even when it is empty; only a missing one lets "non_field_errors" speak.
        QJsonValue reason = body.value(QStringLiteral("detail"));
        if (JsonText::isMissing(reason)) {
            reason = body.value(QStringLiteral("non_field_errors"));
        }
        if (!JsonText::isMissing(reason)) {
            const QString message = JsonText::forMessage(reason);
            if (!message.isEmpty()) {
                return message;
            }
        }
    }

    const std::optional<int> status = error.status();
    if (status == 401) {
        return QStringLiteral("Invalid email or password.");
    }
    if (status == 403) {
        return QStringLiteral("Access denied. Contact your administrator.");
    }
    if (status == 404) {
        return QStringLiteral("Server endpoint not found. Please contact support.");
    }
    if (!status || *status < 500) {
        return QStringLiteral("Login failed. Please try again.");
    }
    return QStringLiteral("Server error. Please try again later.");
}

} // namespace lumetra
