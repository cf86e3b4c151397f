#pragma once

#include "data/database/StoredObject.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace lumetra {

// One work, break or idle period.
class EmpSessionModel final : public StoredObject {
public:
    static constexpr int kTypeId = 0;

    EmpSessionModel(qint64 createdAtMs_, QString employee_, std::optional<QString> project_,
                    QString sessionType_, qint64 startTimeMs_, std::optional<QString> taskId_,
                    qint64 updatedAtMs_)
        : sessionType(std::move(sessionType_))
        , employee(std::move(employee_))
        , taskId(std::move(taskId_))
        , project(std::move(project_))
        , startTimeMs(startTimeMs_)
        , createdAtMs(createdAtMs_)
        , updatedAtMs(updatedAtMs_) {}

    int typeId() const override { return kTypeId; }

    // Local date-time of the end, none while open.
    std::optional<QDateTime> endTime() const {
        if (!endTimeMs) {
            return std::nullopt;
        }
        return QDateTime::fromMSecsSinceEpoch(*endTimeMs);
    }

    QString sessionType;                    // 0
    QString employee;                       // 1
    std::optional<QString> taskId;          // 2
    std::optional<QString> project;         // 3
    qint64 startTimeMs;                     // 4
    std::optional<qint64> endTimeMs;        // 5
    qint64 durationSeconds = 0;             // 6
    std::optional<QString> notes;           // 7
    qint64 syncToServer = 0;                // 8
    std::optional<QString> serverSessionId; // 9
    qint64 createdAtMs;                     // 10
    qint64 updatedAtMs;                     // 11
};

} // namespace lumetra
