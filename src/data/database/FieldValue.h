#pragma once

#include <QByteArrayView>
#include <QString>
#include <array>
#include <optional>

namespace lumetra {

// Type bytes of the value encoding that these records use or must recognise.
enum class ValueType : quint8 {
    None = 0,
    Int = 1,
    Real = 2,
    Bool = 3,
    Text = 4,
};

inline constexpr quint8 kRecordTypeOffset = 32;
inline constexpr int kMaxTypeId = 223;

// One decoded field value; text stays a view into the frame until a record takes it. Only
// the member that `type` names is set: opening a box decodes a dozen of these per record, and
// clearing the rest would cost as much as reading them.
struct FieldValue {
    ValueType type;
    qint64 intValue;
    double realValue;
    bool boolValue;
    QByteArrayView text;
};

// Field numbers a record kind knows all lie below this; higher numbers are ignored on read.
inline constexpr int kMaxKnownFields = 16;

// The fields of one record as read from its bytes, by field number; a slot is set only when
// its bit in `present` is. The masks say which present fields hold which type.
struct DecodedFields {
    std::array<FieldValue, kMaxKnownFields> values;
    quint32 present = 0;
    quint32 ints = 0;
    quint32 texts = 0;
    quint32 nones = 0;

    bool has(int number) const { return (present >> number) & 1U; }
    const FieldValue& at(int number) const { return values[static_cast<size_t>(number)]; }
};

} // namespace lumetra
