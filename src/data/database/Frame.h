#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace lumetra {

class RecordCodec;
class StoredObject;

// One frame of a box file: length, key, optional value, CRC-32 over everything before it.
namespace Frame {

inline constexpr qsizetype kMinLength = 8;
inline constexpr qsizetype kDeletionLength = 13;

quint32 crc32(QByteArrayView data);

QByteArray encodeValue(quint32 key, const RecordCodec& codec, const StoredObject& record);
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
