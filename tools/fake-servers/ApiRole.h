#pragma once

#include "FakeReply.h"
#include "FakeRequest.h"
#include "RequestContext.h"

#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <optional>

namespace lumetra {
class Clock;
}

namespace lumetra::fake {

struct FakeServerConfig;
struct FakeSession;
class ServerState;
class TokenStore;

// The API server: token exchange and refresh, sessions, activities, window logs, projects.
class ApiRole final {
public:
    ApiRole(const FakeServerConfig& config, const Clock& clock, TokenStore& tokens,
            ServerState& state, std::function<void()> changed);
    Q_DISABLE_COPY_MOVE(ApiRole)

    FakeReply handle(const FakeRequest& request, const RequestContext& context);

private:
    // Null when the request may go on; the 401 to answer otherwise.
    std::optional<FakeReply> refuseUnauthorized(const FakeRequest& request) const;

    FakeReply exchange(const QJsonObject& body);
    FakeReply refresh(const QJsonObject& body);
    FakeReply createSession(const QJsonObject& body, const RequestContext& context);
    FakeReply endSession(const QJsonObject& body);
    FakeReply listSessions() const;
    FakeReply addActivity(const QJsonObject& body);
    FakeReply addWindowLog(const QJsonObject& body);
    FakeReply myTasks() const;

    QJsonObject sessionListItem(const FakeSession& session) const;
    QJsonValue taskFromSession(const FakeSession& session) const;
    QJsonArray projectsWithBurnedTime() const;

    const FakeServerConfig& m_config;
    const Clock& m_clock;
    TokenStore& m_tokens;
    ServerState& m_state;
    std::function<void()> m_changed;
};

} // namespace lumetra::fake
