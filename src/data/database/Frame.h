#pragma once

#include "BinaryWriter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <optional>
#include <vector>

namespace lumetra {

class RecordCodec;
class StoredObject;

// One frame of a box file: length, key, optional value, CRC-32 over everything before it.
namespace Frame {

inline constexpr qsizetype kMinLength = 8;
inline constexpr qsizetype kDeletionLength = 13;

quint32 crc32(QByteArrayView data);
// Carries a CRC-32 over `data` on from `crc`, the checksum of the bytes before it.
quint32 crc32(quint32 crc, QByteArrayView data);

// Fails (StoreError Usage) when a text of the record is in a box file only: see draftValue().
QByteArray encodeValue(quint32 key, const RecordCodec& codec, const StoredObject& record);

// A value frame whose texts that are in the box file only are left out, with where they go.
struct Draft {
    QByteArray bytes; // length and checksum not yet set
    std::vector<BinaryWriter::Gap> gaps;
};
Draft draftValue(quint32 key, const RecordCodec& codec, const StoredObject& record);
// The finished frame, each gap filled with what `held` gives for its field number.
using HeldBytes = std::function<QByteArray(int field)>;
QByteArray complete(const Draft& draft, const HeldBytes& held);
QByteArray encodeDeletion(quint32 key);

// The length field of the frame starting at `offset`, unchecked; four bytes must be there.
quint32 storedLength(QByteArrayView data, qsizetype offset);

// The length of the frame starting at `offset` when it is accepted (enough bytes, length at
// least 8, checksum right); none when it is not.
std::optional<qsizetype> acceptedLength(QByteArrayView data, qsizetype offset);

struct Decoded {
    quint32 key = 0;
    bool isDeletion = false;
    quint8 valueType = 0;  // the type byte of the value
    QByteArrayView record; // the bytes after the type byte, up to the checksum
};

// Splits an accepted frame into key and value. Fails (StoreError Corrupt) on a text key,
// an unknown key kind or a frame too short for its key.
Decoded decode(QByteArrayView frame);

} // namespace Frame

} // namespace lumetra
