#pragma once

#include "data/api/ApiClient.h"

#include <QJsonArray>
#include <QJsonObject>

namespace lumetra {

// Sessions on the API server.
class SessionApi final {
public:
    explicit SessionApi(std::shared_ptr<ApiClient> client)
        : m_client(std::move(client)) {}
    Q_DISABLE_COPY_MOVE(SessionApi)

    const std::shared_ptr<ApiClient>& client() const { return m_client; }

    // The server's id of the new session: the first of "session", "session_id" and "id" as
    // text, or the text "null" when the reply carries none of them.
    QCoro::Task<QString> createSession(QJsonObject body);
    QCoro::Task<void> updateSession(QJsonObject body);
    QCoro::Task<QJsonArray> syncSessions();

private:
    std::shared_ptr<ApiClient> m_client;
};

} // namespace lumetra
