#include "TaskModel.h"

#include "WireFormatError.h"
#include "core/utils/JsonFields.h"

namespace lumetra {

TaskModel TaskModel::fromJson(const QJsonObject& json) {
    const JsonFields fields(json, &WireFormatError::wrongType);
    TaskModel t;
    t.id = fields.truncatedNumber(QStringLiteral("id"));
    t.taskId = fields.anyAsText(QStringLiteral("task_id"));
    t.title = fields.textOr(QStringLiteral("title"), QString());
    t.burnedMinutes = fields.truncatedNumber(QStringLiteral("burned_minutes"));
    // Not kept, but a status of another kind means the list is not what the agent reads.
    fields.text(QStringLiteral("status"));
    return t;
}

QString TaskModel::burnedFormatted() const {
    return QStringLiteral("%1h %2m").arg(burnedMinutes / 60).arg(burnedMinutes % 60);
}

} // namespace lumetra
