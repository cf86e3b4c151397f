#pragma once

#include "data/database/models/EmpSessionModel.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <memory>
#include <optional>

namespace lumetra {

// Reads the server's session list items into records. Plain functions over JSON, apart from
// the store, so the fuzz targets reach them without a box.
class ServerSessionReader final {
public:
    ServerSessionReader() = delete;

    // The longest open session a seed takes, in minutes: the store's own duration ceiling.
    static constexpr qint64 kMaxSeedMinutes = 2'147'483'648LL / 60;

    // A server date-time as local time: "Z", "+hh:mm" and "-hh:mm" are honoured, a time
    // without a zone is UTC, the first blank may stand for "T"; anything else is none.
    static std::optional<QDateTime> parseTime(const QJsonValue& value);

    // An item's task id: the text itself, or the "task_id" of a task object; none when absent.
    static std::optional<QString> taskIdOf(const QJsonObject& item);
    // The task's number, as the agent sends it when it creates a session: the "id" of a task
    // object, or the value itself when it is not an object; none when absent.
    static std::optional<QString> taskNumberOf(const QJsonObject& item);

    // The record a seeded item becomes, or none when the item is to be skipped (not an
    // object, no readable start, a duration or type of the wrong kind).
    static std::shared_ptr<EmpSessionModel> readSeed(const QJsonValue& item,
                                                     const QString& employeeId, qint64 nowMs);
};

} // namespace lumetra
