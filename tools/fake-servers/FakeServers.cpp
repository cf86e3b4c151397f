#include "FakeServers.h"

#include "AccountRole.h"
#include "ApiRole.h"
#include "FaultPlan.h"
#include "GeoRole.h"
#include "RoleServer.h"
#include "ServerState.h"
#include "TokenStore.h"
#include "UpdateRole.h"
#include "UpdateSigningKey.h"
#include "WireValidator.h"
#include "core/Clock.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

namespace lumetra::fake {

namespace {

const QString kStateFormat = QStringLiteral("lumetra-fake-servers-state");
constexpr int kStateVersion = 1;

std::size_t slot(FakeRole role) {
    return std::size_t(role);
}

QString deliveryName(FakeReply::Delivery delivery) {
    switch (delivery) {
    case FakeReply::Delivery::Send:
        return QStringLiteral("sent");
    case FakeReply::Delivery::Drop:
        return QStringLiteral("dropped");
    case FakeReply::Delivery::Cut:
        return QStringLiteral("cut off");
    case FakeReply::Delivery::Hang:
        return QStringLiteral("hanging");
    case FakeReply::Delivery::Hold:
        return QStringLiteral("held");
    case FakeReply::Delivery::Trickle:
        return QStringLiteral("trickling");
    case FakeReply::Delivery::Short:
        return QStringLiteral("cut short");
    case FakeReply::Delivery::Endless:
        return QStringLiteral("endless");
    case FakeReply::Delivery::Drip:
    case FakeReply::Delivery::DripBody:
        return QStringLiteral("dripping");
    case FakeReply::Delivery::KeepAliveThenClose:
        return QStringLiteral("kept alive");
    }
    return {};
}

void setError(QString* error, const QString& text) {
    if (error) {
        *error = text;
    }
}

} // namespace

FakeServers::FakeServers(FakeServerConfig config, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_tokens(std::make_unique<TokenStore>(clock()))
    , m_state(std::make_unique<ServerState>())
    , m_faults(std::make_unique<FaultPlan>())
    , m_account(std::make_unique<AccountRole>(m_config, *m_tokens))
    , m_api(std::make_unique<ApiRole>(m_config, clock(), *m_tokens, *m_state,
                                      [this] { Q_EMIT stateChanged(); }))
    , m_geo(std::make_unique<GeoRole>(m_config))
    , m_update(std::make_unique<UpdateRole>(m_config)) {
    m_tokens->setAccessLifetimeMs(m_config.accessTokenLifetimeMs);
}

FakeServers::~FakeServers() = default;

Clock& FakeServers::clock() const {
    return m_config.clock ? *m_config.clock : Clock::system();
}

bool FakeServers::listen(const QHostAddress& address, quint16 accountPort, quint16 apiPort,
                         quint16 geoPort, quint16 updatePort) {
    const std::array<std::pair<FakeRole, quint16>, 4> wanted{{{FakeRole::Account, accountPort},
                                                              {FakeRole::Api, apiPort},
                                                              {FakeRole::Geo, geoPort},
                                                              {FakeRole::Update, updatePort}}};
    for (const auto& [role, wantedPort] : wanted) {
        delete m_servers[slot(role)];
        auto* server = new RoleServer(
            [this, r = role](const FakeRequest& request) { return dispatch(r, request); }, clock(),
            this);
        const quint16 port = server->listen(address, wantedPort);
        if (port == 0) {
            m_error = QStringLiteral("cannot listen on %1 port %2 for the %3 server")
                          .arg(address.toString())
                          .arg(wantedPort)
                          .arg(roleName(role));
            delete server;
            for (RoleServer*& other : m_servers) {
                delete other;
                other = nullptr;
            }
            m_ports = {};
            return false;
        }
        m_servers[slot(role)] = server;
        m_ports[slot(role)] = port;
    }
    m_host = address.protocol() == QAbstractSocket::IPv6Protocol
                 ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                 : address.toString();
    m_error.clear();
    return true;
}

quint16 FakeServers::port(FakeRole role) const {
    return m_ports[slot(role)];
}

QString FakeServers::baseUrl(FakeRole role) const {
    return QStringLiteral("http://%1:%2").arg(m_host).arg(port(role));
}

QByteArray FakeServers::updatePublicKey() {
    return demoUpdatePublicKey();
}

void FakeServers::setAccessTokenLifetimeMs(qint64 ms) {
    m_config.accessTokenLifetimeMs = ms;
    m_tokens->setAccessLifetimeMs(ms);
}

void FakeServers::expireAccessTokens() {
    m_tokens->expireAccessTokens();
    Q_EMIT stateChanged();
}

void FakeServers::revokeRefreshTokens() {
    m_tokens->revokeRefreshTokens();
    Q_EMIT stateChanged();
}

void FakeServers::injectFault(const QString& method, const QString& path, const Fault& fault,
                              int times) {
    m_faults->add(method, path, fault, times);
}

void FakeServers::clearFaults() {
    m_faults->clear();
}

void FakeServers::releaseHeld() {
    for (RoleServer* server : m_servers) {
        if (server) {
            server->releaseHeld();
        }
    }
}

int FakeServers::heldCount() const {
    int count = 0;
    for (const RoleServer* server : m_servers) {
        count += server ? server->heldCount() : 0;
    }
    return count;
}

QStringList FakeServers::duplicates() const {
    return m_state->duplicates();
}

FakeReply FakeServers::dispatch(FakeRole role, const FakeRequest& request) {
    ReceivedRequest received{role, request, clock().nowMs(), 0};
    RequestContext context;
    context.violation = WireValidator::check(role, request);
    if (!context.violation.isEmpty()) {
        m_violations.append(
            Violation{role, request.method, request.path, context.violation, request.body});
        if (m_config.logRequests) {
            qInfo().noquote() << QStringLiteral("[FakeServers] malformed %1 %2: %3")
                                     .arg(request.method, request.path, context.violation);
        }
    }

    FakeReply reply;
    const std::optional<Fault> fault = m_faults->take(request.method, request.path);
    const Fault::Kind kind = fault ? fault->kind() : Fault::Kind::Delay;
    if (fault && kind == Fault::Kind::Status) {
        reply = FakeReply::raw(fault->statusCode(), fault->body());
    } else if (fault && kind == Fault::Kind::Drop) {
        reply.delivery = FakeReply::Delivery::Drop;
    } else if (fault && kind == Fault::Kind::Cut) {
        reply.delivery = FakeReply::Delivery::Cut;
    } else if (fault && kind == Fault::Kind::Hang) {
        reply.delivery = FakeReply::Delivery::Hang;
    } else if (fault && kind == Fault::Kind::Redirect) {
        reply = FakeReply::raw(fault->statusCode(), QByteArray());
        reply.location = fault->body();
    } else if (fault && kind == Fault::Kind::Endless) {
        reply.delivery = FakeReply::Delivery::Endless;
    } else if (fault && kind == Fault::Kind::Trickle) {
        reply.delivery = FakeReply::Delivery::Drip;
        reply.delayMs = fault->delayMs();
    } else {
        context.omitSessionId = fault && kind == Fault::Kind::NoSessionId;
        reply = handleByRole(role, request, context);
        // A role may pace its own reply (the slow download): only a delay fault overrides it.
        if (fault && kind == Fault::Kind::Delay) {
            reply.delayMs = fault->delayMs();
        }
        if (fault && kind == Fault::Kind::Hold) {
            reply.delivery = FakeReply::Delivery::Hold;
        } else if (fault && kind == Fault::Kind::LostReply) {
            reply.delivery = FakeReply::Delivery::Drop;
        } else if (fault && kind == Fault::Kind::Malformed) {
            // What a proxy's error page or a truncated write looks like under a JSON label.
            reply.body = "{\"detail\": \"unterminated";
            reply.contentType = "application/json";
        } else if (fault && kind == Fault::Kind::CloseKeepAlive) {
            reply.delivery = FakeReply::Delivery::KeepAliveThenClose;
        }
    }

    const bool whole = reply.delivery == FakeReply::Delivery::Send ||
                       reply.delivery == FakeReply::Delivery::Trickle ||
                       reply.delivery == FakeReply::Delivery::KeepAliveThenClose;
    received.status = whole ? reply.status : 0;
    m_received.append(received);
    if (m_config.logRequests) {
        const QString outcome =
            whole ? QString::number(reply.status) : deliveryName(reply.delivery);
        // Paths only: bodies and headers carry passwords and tokens.
        qInfo().noquote() << QStringLiteral("[FakeServers] %1 %2 %3 %4")
                                 .arg(roleName(role), request.method, request.path, outcome);
    }
    Q_EMIT requestHandled(request.method, request.path, received.status);
    return reply;
}

FakeReply FakeServers::handleByRole(FakeRole role, const FakeRequest& request,
                                    const RequestContext& context) {
    switch (role) {
    case FakeRole::Account:
        return m_account->handle(request, context);
    case FakeRole::Api:
        return m_api->handle(request, context);
    case FakeRole::Geo:
        return m_geo->handle(request, context);
    case FakeRole::Update:
        return m_update->handle(request, context);
    }
    return FakeReply::detail(404, QStringLiteral("Not found."));
}

QList<ReceivedRequest> FakeServers::requests(const QString& method, const QString& path) const {
    QList<ReceivedRequest> matching;
    for (const ReceivedRequest& r : m_received) {
        if ((method.isEmpty() || r.request.method == method) &&
            (path.isEmpty() || r.request.path == path)) {
            matching.append(r);
        }
    }
    return matching;
}

QList<QJsonObject> FakeServers::receivedBodies(const QString& method, const QString& path) const {
    QList<QJsonObject> bodies;
    for (const ReceivedRequest& r : requests(method, path)) {
        bodies.append(r.request.json());
    }
    return bodies;
}

int FakeServers::requestCount(const QString& method, const QString& path) const {
    return int(requests(method, path).size());
}

void FakeServers::clearReceived() {
    m_received.clear();
    m_violations.clear();
}

QList<FakeSession> FakeServers::sessions() const {
    return m_state->sessions();
}

std::optional<FakeSession> FakeServers::session(int id) const {
    const FakeSession* found = m_state->session(id);
    return found ? std::optional<FakeSession>(*found) : std::nullopt;
}

QList<QJsonObject> FakeServers::activities() const {
    return m_state->activities();
}

QList<QJsonObject> FakeServers::windowLogs() const {
    return m_state->windowLogs();
}

bool FakeServers::saveState(const QString& path, QString* error) const {
    const QJsonObject root{{QStringLiteral("format"), kStateFormat},
                           {QStringLiteral("version"), kStateVersion},
                           {QStringLiteral("state"), m_state->toJson()},
                           {QStringLiteral("tokens"), m_tokens->toJson()}};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, file.errorString());
        return false;
    }
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        setError(error, file.errorString());
        return false;
    }
    // It holds live tokens.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

bool FakeServers::loadState(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, file.errorString());
        return false;
    }
    QJsonParseError parseError{};
    const QJsonObject root = QJsonDocument::fromJson(file.readAll(), &parseError).object();
    if (parseError.error != QJsonParseError::NoError ||
        root.value(QStringLiteral("format")).toString() != kStateFormat ||
        root.value(QStringLiteral("version")).toInt() != kStateVersion) {
        setError(error, QStringLiteral("%1 is not a fake server state file").arg(path));
        return false;
    }
    QString stateError;
    if (!m_state->loadJson(root.value(QStringLiteral("state")).toObject(), &stateError)) {
        setError(error, QStringLiteral("%1: %2").arg(path, stateError));
        return false;
    }
    m_tokens->loadJson(root.value(QStringLiteral("tokens")).toObject());
    Q_EMIT stateChanged();
    return true;
}

} // namespace lumetra::fake
