#include "ValueCodec.h"

#include <cmath>

namespace lumetra::ValueCodec {

namespace {

qint64 toInteger(double d) {
    // Integers travel as doubles; a value no integer can come from is damage, not data.
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    if (!std::isfinite(d) || d >= kLimit || d < -kLimit) {
        throw StoreError(StoreError::Kind::Corrupt, QStringLiteral("Invalid integer value."));
    }
    return static_cast<qint64>(d);
}

} // namespace

FieldValue read(BinaryReader& in) {
    FieldValue v;
    const quint8 type = in.readByte();
    switch (type) {
    case quint8(ValueType::None):
        v.type = ValueType::None;
        break;
    case quint8(ValueType::Int):
        v.type = ValueType::Int;
        v.intValue = toInteger(in.readDouble());
        break;
    case quint8(ValueType::Real):
        v.type = ValueType::Real;
        v.realValue = in.readDouble();
        break;
    case quint8(ValueType::Bool):
        v.type = ValueType::Bool;
        v.boolValue = in.readByte() != 0;
        break;
    case quint8(ValueType::Text): {
        v.type = ValueType::Text;
        const quint32 n = in.readUint32();
        v.text = in.readBytes(static_cast<qsizetype>(n));
        break;
    }
    default:
        throw StoreError(StoreError::Kind::Corrupt,
                         QStringLiteral("Unsupported value type %1.").arg(type));
    }
    return v;
}

DecodedFields readFields(BinaryReader& in) {
    DecodedFields fields;
    const int count = in.readByte();
    for (int i = 0; i < count; ++i) {
        const int number = in.readByte();
        FieldValue value = read(in);
        if (number < kMaxKnownFields) {
            fields.values[static_cast<size_t>(number)] = value;
            fields.present |= 1U << number;
        }
    }
    return fields;
}

void writeNone(BinaryWriter& out) {
    out.writeByte(quint8(ValueType::None));
}

void writeInt(BinaryWriter& out, qint64 value) {
    out.writeByte(quint8(ValueType::Int));
    out.writeDouble(static_cast<double>(value));
}

void writeText(BinaryWriter& out, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    out.writeByte(quint8(ValueType::Text));
    out.writeUint32(static_cast<quint32>(utf8.size()));
    out.writeBytes(utf8.constData(), utf8.size());
}

void writeOptionalText(BinaryWriter& out, const std::optional<QString>& value) {
    if (value) {
        writeText(out, *value);
    } else {
        writeNone(out);
    }
}

void writeOptionalInt(BinaryWriter& out, const std::optional<qint64>& value) {
    if (value) {
        writeInt(out, *value);
    } else {
        writeNone(out);
    }
}

} // namespace lumetra::ValueCodec
