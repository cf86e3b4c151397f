#pragma once

#include "data/database/StoredObject.h"

#include <QString>
#include <optional>

namespace lumetra {

// A clock-in/out record. The agent carries the box but gives its fields no meaning.
class EmpClockinOutModel final : public StoredObject {
public:
    static constexpr int kTypeId = 3;

    EmpClockinOutModel() = default;

    int typeId() const override { return kTypeId; }

    QString field0;
    qint64 field1 = 0;
    std::optional<qint64> field2;
    QString field3;
    qint64 field4 = 0;
    qint64 field5 = 0;
    std::optional<QString> field6;
    qint64 field7 = 0;
};

} // namespace lumetra
