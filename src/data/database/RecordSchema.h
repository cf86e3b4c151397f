#pragma once

#include <QString>
#include <vector>

namespace lumetra {

// What a record kind's field is: enough to validate a read and to name it in a dump.
struct FieldSpec {
    enum class Kind { Text, Int };
    int number;
    const char* name; // empty for fields the system carries without giving them meaning
    Kind kind;
    bool optional = false; // may hold none
    bool hasDefault = false;
    qint64 defaultInt = 0;
};

struct RecordSchema {
    const char* kindName;
    int typeId;
    std::vector<FieldSpec> fields; // ascending by number; also the write order
};

} // namespace lumetra
