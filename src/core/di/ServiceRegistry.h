#pragma once

#include "TextHolder.h"

#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace lumetra {

class ActivityApi;
class ApiClient;
class AuthController;
class AuthTransport;
class Clock;
class LocalDatabase;
class Preferences;
class ProjectsApi;
class SecureStore;
class SessionApi;
class WindowLogApi;

// The composition root: builds every long-lived service on first use, holds the sign-in state
// holders, and rebuilds the API client and the endpoint objects whenever the access token or
// the API key changes. Components look services up here at the time of each call, so they
// always get the current ones; a request under way finishes on the client that sent it.
class ServiceRegistry final : public QObject {
    Q_OBJECT

public:
    struct Dependencies {
        Clock& clock;
        LocalDatabase& database;
        // The secure store is built on first use (it may talk to the desktop's keyring).
        std::function<std::unique_ptr<SecureStore>()> makeSecureStore;
        // How sign-in reaches the servers; the plain client over network() when empty.
        std::function<std::unique_ptr<AuthTransport>(QNetworkAccessManager&)> makeAuthTransport;
        // The API server; the environment's when empty.
        QUrl apiBaseUrl = {};
    };

    explicit ServiceRegistry(Dependencies dependencies, QObject* parent = nullptr);
    ~ServiceRegistry() override;
    Q_DISABLE_COPY_MOVE(ServiceRegistry)

    // Bound once at start-up to the preferences loaded there; reading it unbound is a bug.
    void bindPreferences(Preferences& preferences);
    Preferences& preferences() const;

    Clock& clock() const { return m_dependencies.clock; }
    LocalDatabase& database() const { return m_dependencies.database; }
    QNetworkAccessManager& network();
    SecureStore& secureStore();

    TextHolder& accessToken() { return m_accessToken; }
    TextHolder& employeeId() { return m_employeeId; }
    TextHolder& companyName() { return m_companyName; }
    TextHolder& apiKey() { return m_apiKey; }

    std::shared_ptr<ApiClient> apiClient();
    std::shared_ptr<SessionApi> sessionApi();
    std::shared_ptr<ActivityApi> activityApi();
    std::shared_ptr<WindowLogApi> windowLogApi();
    std::shared_ptr<ProjectsApi> projectsApi();

    AuthController& authController();

    // Runs the disposal actions of the long-lived entries: closes the store.
    QCoro::Task<void> dispose();

Q_SIGNALS:
    // The API client and the endpoint objects were replaced; watchers look them up again.
    void apiClientChanged();

private:
    struct Endpoints;
    void dropApiClient();
    static QCoro::Task<std::optional<QString>> refreshFor(QPointer<ServiceRegistry> registry);

    Dependencies m_dependencies;
    Preferences* m_preferences = nullptr;
    TextHolder m_accessToken;
    TextHolder m_employeeId;
    TextHolder m_companyName;
    TextHolder m_apiKey;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<SecureStore> m_secureStore;
    std::unique_ptr<AuthTransport> m_authTransport;
    std::unique_ptr<AuthController> m_authController;
    std::shared_ptr<ApiClient> m_apiClient;
    std::unique_ptr<Endpoints> m_endpoints;
    bool m_disposed = false;
};

} // namespace lumetra
