#include "ValueCodec.h"

#include <QtEndian>
#include <cmath>
#include <cstring>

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

double readDouble(BinaryReader& in) {
    const quint64 bits = qFromLittleEndian<quint64>(in.readBytes(8).data());
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Fills a FieldValue that holds its defaults; opening a box runs this for every field.
void readInto(BinaryReader& in, FieldValue& v) {
    const quint8 type = in.readByte();
    switch (type) {
    case quint8(ValueType::None):
        v.type = ValueType::None;
        break;
    case quint8(ValueType::Int):
        v.type = ValueType::Int;
        v.intValue = toInteger(readDouble(in));
        break;
    case quint8(ValueType::Real):
        v.type = ValueType::Real;
        v.realValue = readDouble(in);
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
}

} // namespace

FieldValue read(BinaryReader& in) {
    FieldValue v;
    readInto(in, v);
    return v;
}

DecodedFields readFields(BinaryReader& in) {
    DecodedFields fields;
    FieldValue skipped;
    const int count = in.readByte();
    for (int i = 0; i < count; ++i) {
        const int number = in.readByte();
        const bool known = number < kMaxKnownFields;
        FieldValue& slot = known ? fields.values[static_cast<size_t>(number)] : skipped;
        slot = FieldValue{};
        readInto(in, slot);
        if (known) {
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
