#pragma once

#include "BinaryReader.h"
#include "BinaryWriter.h"
#include "FieldValue.h"
#include "HeldText.h"

#include <QString>
#include <QtEndian>
#include <cstring>
#include <optional>

namespace lumetra {

// The value encoding: one type byte, then its payload.
namespace ValueCodec {

// Reads one field value. Types these records never use (lists, maps, nested records, dates)
// fail the read rather than being guessed at.
FieldValue read(BinaryReader& in);
// Reads a record's field-count byte and its number/value pairs; numbers at or above
// kMaxKnownFields are skipped, a repeated number keeps its last value.
DecodedFields readFields(BinaryReader& in);

// The little-endian double at p.
inline double loadDouble(const char* p) {
    const quint64 bits = qFromLittleEndian<quint64>(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Integers travel as doubles; a value that no integer can come from (NaN, an infinity, or out
// of the 64-bit range) is damage, not data. NaN fails both comparisons.
inline bool holdsInteger(double d) {
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    return d < kLimit && d >= -kLimit;
}

// Reads a record laid out exactly as the writers here lay it out: the field count, then each
// field once, in ascending number, with the type its writer gives it. Every step says whether
// the bytes are that layout; on the first that is not, the caller drops what it read and takes
// readFields(), which accepts and rejects everything on its own. Whatever this reads, readFields
// reads as the same values: nearly every stored record is read here when a box opens, without
// filling a DecodedFields.
class CanonicalReader final {
public:
    explicit CanonicalReader(QByteArrayView record)
        : m_p(record.data())
        , m_end(record.data() + record.size()) {}

    bool count(int fields) {
        if (m_p == m_end || quint8(*m_p) != fields) {
            return false;
        }
        ++m_p;
        return true;
    }
    bool text(int number, QByteArrayView& out) {
        return field(number, ValueType::Text) && textPayload(out);
    }
    bool integer(int number, qint64& out) {
        return field(number, ValueType::Int) && intPayload(out);
    }
    // Text or none.
    bool optionalText(int number, std::optional<QByteArrayView>& out) {
        if (isNone(number)) {
            out.reset();
            return true;
        }
        QByteArrayView v;
        if (!text(number, v)) {
            return false;
        }
        out = v;
        return true;
    }
    // An integer or none.
    bool optionalInteger(int number, std::optional<qint64>& out) {
        if (isNone(number)) {
            out.reset();
            return true;
        }
        qint64 v = 0;
        if (!integer(number, v)) {
            return false;
        }
        out = v;
        return true;
    }

private:
    bool field(int number, ValueType type) {
        if (m_end - m_p < 2 || quint8(m_p[0]) != number || quint8(m_p[1]) != quint8(type)) {
            return false;
        }
        m_p += 2;
        return true;
    }
    bool isNone(int number) { return field(number, ValueType::None); }
    bool textPayload(QByteArrayView& out) {
        if (m_end - m_p < 4) {
            return false;
        }
        const qsizetype n = qFromLittleEndian<quint32>(m_p);
        if (m_end - m_p - 4 < n) {
            return false;
        }
        out = QByteArrayView(m_p + 4, n);
        m_p += 4 + n;
        return true;
    }
    bool intPayload(qint64& out) {
        if (m_end - m_p < 8) {
            return false;
        }
        const double d = loadDouble(m_p);
        if (!holdsInteger(d)) {
            return false;
        }
        out = static_cast<qint64>(d);
        m_p += 8;
        return true;
    }

    const char* m_p;
    const char* const m_end;
};

void writeNone(BinaryWriter& out);
void writeInt(BinaryWriter& out, qint64 value);
void writeText(BinaryWriter& out, const QString& value);
void writeOptionalText(BinaryWriter& out, const std::optional<QString>& value);
// Writes the field number and the text; a text still in the box file leaves a gap that the
// box fills from the record's current frame.
void writeField(BinaryWriter& out, int number, const HeldText& value);
void writeOptionalField(BinaryWriter& out, int number, const std::optional<HeldText>& value);
void writeOptionalInt(BinaryWriter& out, const std::optional<qint64>& value);

} // namespace ValueCodec

} // namespace lumetra
