#include "ServerState.h"

#include <QJsonArray>
#include <algorithm>

namespace lumetra::fake {

namespace {

QJsonArray toArray(const QList<QJsonObject>& objects) {
    QJsonArray array;
    for (const QJsonObject& object : objects) {
        array.append(object);
    }
    return array;
}

bool allObjects(const QJsonArray& array) {
    return std::all_of(array.begin(), array.end(),
                       [](const QJsonValue& v) { return v.isObject(); });
}

QList<QJsonObject> toObjects(const QJsonArray& array) {
    QList<QJsonObject> objects;
    for (const QJsonValue& value : array) {
        objects.append(value.toObject());
    }
    return objects;
}

} // namespace

int ServerState::createSession(const QJsonObject& startRecord) {
    FakeSession session;
    session.id = m_nextSessionId++;
    session.start = startRecord;
    m_sessions.append(session);
    return session.id;
}

bool ServerState::endSession(int id, const QJsonObject& endRecord) {
    for (FakeSession& session : m_sessions) {
        if (session.id == id) {
            session.end = endRecord;
            ++session.endCount;
            return true;
        }
    }
    return false;
}

const FakeSession* ServerState::session(int id) const {
    for (const FakeSession& session : m_sessions) {
        if (session.id == id) {
            return &session;
        }
    }
    return nullptr;
}

QJsonObject ServerState::toJson() const {
    QJsonArray sessions;
    for (const FakeSession& session : m_sessions) {
        sessions.append(session.toJson());
    }
    return QJsonObject{{QStringLiteral("next_session_id"), m_nextSessionId},
                       {QStringLiteral("sessions"), sessions},
                       {QStringLiteral("activities"), toArray(m_activities)},
                       {QStringLiteral("window_logs"), toArray(m_windowLogs)}};
}

bool ServerState::loadJson(const QJsonObject& json, QString* error) {
    const QJsonValue next = json.value(QStringLiteral("next_session_id"));
    const QJsonValue sessions = json.value(QStringLiteral("sessions"));
    const QJsonValue activities = json.value(QStringLiteral("activities"));
    const QJsonValue windowLogs = json.value(QStringLiteral("window_logs"));
    if (!next.isDouble() || !sessions.isArray() || !allObjects(sessions.toArray()) ||
        !activities.isArray() || !allObjects(activities.toArray()) || !windowLogs.isArray() ||
        !allObjects(windowLogs.toArray())) {
        if (error) {
            *error = QStringLiteral("not a fake server state");
        }
        return false;
    }
    QList<FakeSession> loaded;
    int nextId = next.toInt();
    for (const QJsonValue& value : sessions.toArray()) {
        loaded.append(FakeSession::fromJson(value.toObject()));
        // Never hand out an id twice, even from a hand-edited file.
        nextId = qMax(nextId, loaded.last().id + 1);
    }
    m_sessions = loaded;
    m_activities = toObjects(activities.toArray());
    m_windowLogs = toObjects(windowLogs.toArray());
    m_nextSessionId = nextId;
    return true;
}

} // namespace lumetra::fake
