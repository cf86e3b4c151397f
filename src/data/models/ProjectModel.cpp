#include "ProjectModel.h"

#include "WireFormatError.h"
#include "core/utils/JsonFields.h"

namespace lumetra {

ProjectModel ProjectModel::fromJson(const QJsonObject& json) {
    const JsonFields fields(json, &WireFormatError::wrongType);
    ProjectModel p;
    p.projectId = fields.anyAsText(QStringLiteral("PROJECT_ID"));
    p.title = fields.textOr(QStringLiteral("TITLE"), QString());
    p.projectType = fields.textOr(QStringLiteral("PROJECT_TYPE"), QStringLiteral("TASK"));
    for (const QJsonValue& task : fields.array(QStringLiteral("tasks"))) {
        if (!task.isObject()) {
            throw WireFormatError(QStringLiteral("A task is not an object."));
        }
        p.tasks.append(TaskModel::fromJson(task.toObject()));
    }
    return p;
}

} // namespace lumetra
