#pragma once

#include "TaskModel.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace lumetra {

// One of the employee's projects with its tasks. Two projects are the same project when their
// ids are equal.
struct ProjectModel {
    QString projectId;
    QString title;
    QString projectType = QStringLiteral("TASK");
    QList<TaskModel> tasks;

    // Fails with WireFormatError when a key holds a value of the wrong type.
    static ProjectModel fromJson(const QJsonObject& json);

    bool operator==(const ProjectModel& other) const { return projectId == other.projectId; }
};

inline size_t qHash(const ProjectModel& project, size_t seed = 0) {
    return qHash(project.projectId, seed);
}

} // namespace lumetra
