#include "TaskModel.h"

#include "WireReading.h"

namespace lumetra {

TaskModel TaskModel::fromJson(const QJsonObject& json) {
    TaskModel t;
    t.id = WireReading::truncatedNumber(json, QStringLiteral("id"));
    t.taskId = WireReading::anyAsText(json, QStringLiteral("task_id"));
    t.title = WireReading::text(json, QStringLiteral("title"), QString());
    t.burnedMinutes = WireReading::truncatedNumber(json, QStringLiteral("burned_minutes"));
    // Not kept, but a status of another kind means the list is not what the agent reads.
    WireReading::text(json, QStringLiteral("status"), QString());
    return t;
}

QString TaskModel::burnedFormatted() const {
    return QStringLiteral("%1h %2m").arg(burnedMinutes / 60).arg(burnedMinutes % 60);
}

} // namespace lumetra
