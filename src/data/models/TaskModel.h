#pragma once

#include <QJsonObject>
#include <QString>

namespace lumetra {

// One task of a project as the server lists it.
struct TaskModel {
    qint64 id = 0;  // the server's numeric id; sent as "task_id" of a session
    QString taskId; // the task's own reference text; marks it for auto-start
    QString title;
    qint64 burnedMinutes = 0;

    // Fails with WireFormatError when a key holds a value of the wrong type.
    static TaskModel fromJson(const QJsonObject& json);
    // "2h 5m" for 125 minutes.
    QString burnedFormatted() const;

    bool operator==(const TaskModel&) const = default;
};

} // namespace lumetra
