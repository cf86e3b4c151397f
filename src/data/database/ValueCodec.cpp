#include "ValueCodec.h"

namespace lumetra::ValueCodec {

namespace {

[[noreturn]] Q_DECL_COLD_FUNCTION void invalidInteger() {
    throw StoreError(StoreError::Kind::Corrupt, QStringLiteral("Invalid integer value."));
}

inline qint64 toInteger(double d) {
    if (!holdsInteger(d)) [[unlikely]] {
        invalidInteger();
    }
    return static_cast<qint64>(d);
}

[[noreturn]] Q_DECL_COLD_FUNCTION void tooShort() {
    throw StoreError(StoreError::Kind::Corrupt, QStringLiteral("Not enough bytes available."));
}

// Reads one value at p, moving p past it; sets the type and the one member it names. Works
// on a plain pointer: opening a box runs this for every field of every record.
inline void parseValue(const char*& p, const char* end, FieldValue& v) {
    const auto need = [&](qsizetype n) {
        if (end - p < n) {
            tooShort();
        }
    };
    need(1);
    const quint8 type = quint8(*p++);
    switch (type) {
    case quint8(ValueType::None):
        v.type = ValueType::None;
        break;
    case quint8(ValueType::Int):
        need(8);
        v.type = ValueType::Int;
        v.intValue = toInteger(loadDouble(p));
        p += 8;
        break;
    case quint8(ValueType::Real):
        need(8);
        v.type = ValueType::Real;
        v.realValue = loadDouble(p);
        p += 8;
        break;
    case quint8(ValueType::Bool):
        need(1);
        v.type = ValueType::Bool;
        v.boolValue = *p++ != 0;
        break;
    case quint8(ValueType::Text): {
        need(4);
        const qsizetype n = qFromLittleEndian<quint32>(p);
        p += 4;
        need(n);
        v.type = ValueType::Text;
        v.text = QByteArrayView(p, n);
        p += n;
        break;
    }
    default:
        throw StoreError(StoreError::Kind::Corrupt,
                         QStringLiteral("Unsupported value type %1.").arg(type));
    }
}

} // namespace

FieldValue read(BinaryReader& in) {
    const QByteArrayView bytes = in.rest();
    const char* p = bytes.data();
    FieldValue v{};
    parseValue(p, p + bytes.size(), v);
    in.skip(p - bytes.data());
    return v;
}

DecodedFields readFields(BinaryReader& in) {
    const QByteArrayView bytes = in.rest();
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    DecodedFields fields;
    FieldValue skipped;
    if (p == end) {
        tooShort();
    }
    const int count = quint8(*p++);
    // The masks stay in registers: written through `fields`, they would be stored and loaded
    // again for every field, since the slots are written through the same object.
    quint32 present = 0;
    quint32 ints = 0;
    quint32 texts = 0;
    quint32 nones = 0;
    for (int i = 0; i < count; ++i) {
        if (p == end) {
            tooShort();
        }
        const int number = quint8(*p++);
        if (number >= kMaxKnownFields) {
            parseValue(p, end, skipped);
            continue;
        }
        FieldValue& slot = fields.values[static_cast<size_t>(number)];
        parseValue(p, end, slot);
        // A repeated number keeps its last value, and only that value's type.
        const quint32 bit = 1U << number;
        present |= bit;
        ints = (ints & ~bit) | (slot.type == ValueType::Int ? bit : 0);
        texts = (texts & ~bit) | (slot.type == ValueType::Text ? bit : 0);
        nones = (nones & ~bit) | (slot.type == ValueType::None ? bit : 0);
    }
    in.skip(p - bytes.data());
    fields.present = present;
    fields.ints = ints;
    fields.texts = texts;
    fields.nones = nones;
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

void writeField(BinaryWriter& out, int number, const HeldText& value) {
    out.writeByte(static_cast<quint8>(number));
    out.writeByte(quint8(ValueType::Text));
    out.writeUint32(static_cast<quint32>(value.size()));
    if (value.isInFile()) {
        out.leaveGap(number, value.size());
    } else {
        out.writeBytes(value.utf8().constData(), value.utf8().size());
    }
}

void writeOptionalField(BinaryWriter& out, int number, const std::optional<HeldText>& value) {
    if (value) {
        writeField(out, number, *value);
    } else {
        out.writeByte(static_cast<quint8>(number));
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
