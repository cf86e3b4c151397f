#include "ProjectModel.h"

#include "WireReading.h"

namespace lumetra {

ProjectModel ProjectModel::fromJson(const QJsonObject& json) {
    ProjectModel p;
    p.projectId = WireReading::anyAsText(json, QStringLiteral("PROJECT_ID"));
    p.title = WireReading::text(json, QStringLiteral("TITLE"), QString());
    p.projectType = WireReading::text(json, QStringLiteral("PROJECT_TYPE"), QStringLiteral("TASK"));
    for (const QJsonValue& task : WireReading::array(json, QStringLiteral("tasks"))) {
        if (!task.isObject()) {
            throw WireFormatError(QStringLiteral("A task is not an object."));
        }
        p.tasks.append(TaskModel::fromJson(task.toObject()));
    }
    return p;
}

} // namespace lumetra
