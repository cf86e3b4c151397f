#pragma once

#include "FakeReply.h"
#include "FakeServerConfig.h"
#include "FakeSession.h"
#include "Fault.h"
#include "ReceivedRequest.h"
#include "RequestContext.h"
#include "Violation.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>

namespace lumetra::fake {

class AccountRole;
class ApiRole;
class FaultPlan;
class GeoRole;
class UpdateRole;
class RoleServer;
class ServerState;
class TokenStore;

// The company's servers for tests and demos: an account server, an API server, an
// IP-geolocation service and an update server, each on its own port. It checks every body it
// receives against the wire formats, keeps what it accepted, misbehaves on request and tells what
// it saw.
class FakeServers final : public QObject {
    Q_OBJECT

public:
    explicit FakeServers(FakeServerConfig config = {}, QObject* parent = nullptr);
    ~FakeServers() override;
    Q_DISABLE_COPY_MOVE(FakeServers)

    // Port 0 lets the system choose; false (see errorString) when a port is taken.
    bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 accountPort = 0,
                quint16 apiPort = 0, quint16 geoPort = 0, quint16 updatePort = 0);
    QString errorString() const { return m_error; }
    quint16 port(FakeRole role) const;
    // "http://127.0.0.1:<port>", no trailing slash.
    QString baseUrl(FakeRole role) const;
    QString accountBaseUrl() const { return baseUrl(FakeRole::Account); }
    QString apiBaseUrl() const { return baseUrl(FakeRole::Api); }
    QString geoBaseUrl() const { return baseUrl(FakeRole::Geo); }
    QString updateBaseUrl() const { return baseUrl(FakeRole::Update); }
    // The key the update server signs with (raw Ed25519, 32 bytes): test and demo only.
    static QByteArray updatePublicKey();

    // Changes take effect from the next request.
    FakeServerConfig& config() { return m_config; }
    void setAccessTokenLifetimeMs(qint64 ms);
    // Every access token handed out so far is rejected from now on.
    void expireAccessTokens();
    // Every refresh token handed out so far is rejected from now on.
    void revokeRefreshTokens();

    // The next `times` requests matching method and path (empty: any) meet the fault
    // instead of (Status, Drop, Cut, Hang, Redirect, Endless, Trickle) or on top of (Delay,
    // NoSessionId, Hold, LostReply, Malformed, CloseKeepAlive) normal handling.
    // Faults queue in the order added. times = kAlways keeps it until clearFaults().
    static constexpr int kAlways = -1;
    void injectFault(const QString& method, const QString& path, const Fault& fault, int times = 1);
    void clearFaults();
    // Sends the replies that Fault::hold() kept back; heldCount() tells how many wait.
    void releaseHeld();
    int heldCount() const;

    // Everything received, in order, with the status answered.
    QList<ReceivedRequest> requests() const { return m_received; }
    QList<ReceivedRequest> requests(const QString& method, const QString& path) const;
    // The JSON bodies received on a path (empty method: any method), in order.
    QList<QJsonObject> receivedBodies(const QString& method, const QString& path) const;
    int requestCount(const QString& method, const QString& path) const;
    // Requests whose body or query broke the wire format, whatever was answered.
    QList<Violation> violations() const { return m_violations; }
    // Forgets requests and violations; keeps sessions, activities, window logs and tokens.
    void clearReceived();

    // What the API server accepted.
    QList<FakeSession> sessions() const;
    std::optional<FakeSession> session(int id) const;
    QList<QJsonObject> activities() const;
    QList<QJsonObject> windowLogs() const;
    // The same record received again: a second create of one session (same employee, type,
    // task and start), a second end of one session id, a second upload of one screenshot or
    // window log (same agent id). One line each; the agent must never cause one.
    QStringList duplicates() const;

    // Accepted records and tokens, as one JSON file.
    bool saveState(const QString& path, QString* error = nullptr) const;
    bool loadState(const QString& path, QString* error = nullptr);

Q_SIGNALS:
    // After each request, once its answer (or the lack of one) is decided.
    void requestHandled(const QString& method, const QString& path, int status);
    // Accepted records or tokens changed.
    void stateChanged();

private:
    FakeReply dispatch(FakeRole role, const FakeRequest& request);
    FakeReply handleByRole(FakeRole role, const FakeRequest& request,
                           const RequestContext& context);
    Clock& clock() const;

    FakeServerConfig m_config;
    std::unique_ptr<TokenStore> m_tokens;
    std::unique_ptr<ServerState> m_state;
    std::unique_ptr<FaultPlan> m_faults;
    std::unique_ptr<AccountRole> m_account;
    std::unique_ptr<ApiRole> m_api;
    std::unique_ptr<GeoRole> m_geo;
    std::unique_ptr<UpdateRole> m_update;
    std::array<RoleServer*, 4> m_servers{};
    std::array<quint16, 4> m_ports{};
    QString m_host;
    QString m_error;
    QList<ReceivedRequest> m_received;
    QList<Violation> m_violations;
};

} // namespace lumetra::fake
