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

bool sameAgentRecord(const QList<QJsonObject>& stored, const QJsonObject& record,
                     const QString& idKey) {
    const QJsonValue id = record.value(idKey);
    return std::any_of(stored.begin(), stored.end(),
                       [&](const QJsonObject& other) { return other.value(idKey) == id; });
}

} // namespace

int ServerState::createSession(const QJsonObject& startRecord) {
    for (const FakeSession& other : std::as_const(m_sessions)) {
        const QJsonObject& start = other.start;
        if (start.value(QStringLiteral("employee")) ==
                startRecord.value(QStringLiteral("employee")) &&
            start.value(QStringLiteral("session_type")) ==
                startRecord.value(QStringLiteral("session_type")) &&
            start.value(QStringLiteral("task_id")) ==
                startRecord.value(QStringLiteral("task_id")) &&
            start.value(QStringLiteral("start_time")) ==
                startRecord.value(QStringLiteral("start_time"))) {
            m_duplicates.append(QStringLiteral("create of session %1 again").arg(other.id));
        }
    }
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
            if (session.endCount > 1) {
                m_duplicates.append(QStringLiteral("end of session %1 again").arg(id));
            }
            return true;
        }
    }
    return false;
}

void ServerState::addActivity(const QJsonObject& record) {
    if (sameAgentRecord(m_activities, record, QStringLiteral("agent_activity_id"))) {
        m_duplicates.append(QStringLiteral("upload of activity %1 again")
                                .arg(record.value(QStringLiteral("agent_activity_id")).toInt()));
    }
    m_activities.append(record);
}

void ServerState::addWindowLog(const QJsonObject& record) {
    if (sameAgentRecord(m_windowLogs, record, QStringLiteral("agent_log_id"))) {
        m_duplicates.append(QStringLiteral("upload of window log %1 again")
                                .arg(record.value(QStringLiteral("agent_log_id")).toInt()));
    }
    m_windowLogs.append(record);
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
