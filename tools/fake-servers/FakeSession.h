#pragma once

#include <QJsonObject>
#include <QString>

namespace lumetra::fake {

// The server id of the first session the fake creates; later ones count up from it.
inline constexpr int kFirstSessionId = 5001;

// One row of the fake's sessions table: the start record it was created from and the
// latest end record it received for it.
struct FakeSession {
    int id = 0;
    QJsonObject start;
    QJsonObject end;  // empty while the session is open
    int endCount = 0; // end records received for this id

    bool isOpen() const { return end.isEmpty(); }
    QString sessionType() const { return start.value(QStringLiteral("session_type")).toString(); }
    QString startTime() const { return start.value(QStringLiteral("start_time")).toString(); }
    QString endTime() const { return end.value(QStringLiteral("end_time")).toString(); }
    // Whole seconds from the end record; -1 while open.
    qint64 durationSeconds() const {
        return isOpen() ? -1 : qint64(end.value(QStringLiteral("duration")).toDouble());
    }
    // The task id text of the start record; empty when none was sent.
    QString taskId() const { return start.value(QStringLiteral("task_id")).toString(); }
    QString project() const;

    QJsonObject toJson() const;
    static FakeSession fromJson(const QJsonObject& json);
};

} // namespace lumetra::fake
