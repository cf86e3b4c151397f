#pragma once

#include "FakeSession.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

namespace lumetra::fake {

// What the API server has accepted: sessions with their server ids, activities and window
// logs, in the order they arrived.
class ServerState final {
public:
    ServerState() = default;
    Q_DISABLE_COPY_MOVE(ServerState)

    // Stores a new session and returns its server id.
    int createSession(const QJsonObject& startRecord);
    // False when no session has this id.
    bool endSession(int id, const QJsonObject& endRecord);
    const FakeSession* session(int id) const;
    void addActivity(const QJsonObject& record);
    void addWindowLog(const QJsonObject& record);
    // Records received a second time, one line each.
    const QStringList& duplicates() const { return m_duplicates; }

    const QList<FakeSession>& sessions() const { return m_sessions; }
    const QList<QJsonObject>& activities() const { return m_activities; }
    const QList<QJsonObject>& windowLogs() const { return m_windowLogs; }

    QJsonObject toJson() const;
    // Replaces everything with what json holds; false (and nothing changed) when it is not
    // a state this fake wrote.
    bool loadJson(const QJsonObject& json, QString* error);

private:
    QList<FakeSession> m_sessions;
    QList<QJsonObject> m_activities;
    QList<QJsonObject> m_windowLogs;
    QStringList m_duplicates;
    int m_nextSessionId = kFirstSessionId;
};

} // namespace lumetra::fake
