#include "Frame.h"

#include "BinaryReader.h"
#include "BinaryWriter.h"
#include "FieldValue.h"
#include "RecordCodec.h"
#include "StoreError.h"

#include <QtEndian>
#include <libdeflate.h>

namespace lumetra::Frame {

namespace {

constexpr quint8 kIntKey = 0;
constexpr quint8 kTextKey = 1;

void finish(QByteArray& bytes) {
    BinaryWriter out(bytes);
    out.patchUint32(0, static_cast<quint32>(bytes.size() + 4));
    out.writeUint32(crc32(bytes));
}

} // namespace

quint32 storedLength(QByteArrayView data, qsizetype offset) {
    return qFromLittleEndian<quint32>(data.data() + offset);
}

quint32 crc32(QByteArrayView data) {
    // The same CRC-32 as zlib's; libdeflate's folds with carry-less multiplies, which keeps a
    // check per frame (many short inputs) cheaper than zlib over the whole file at once.
    return libdeflate_crc32(0, data.data(), static_cast<size_t>(data.size()));
}

QByteArray encodeValue(quint32 key, const RecordCodec& codec, const StoredObject& record) {
    QByteArray bytes;
    bytes.reserve(256);
    BinaryWriter out(bytes);
    out.writeUint32(0); // patched once the length is known
    out.writeByte(kIntKey);
    out.writeUint32(key);
    out.writeByte(static_cast<quint8>(codec.typeId() + kRecordTypeOffset));
    codec.write(out, record);
    finish(bytes);
    return bytes;
}

QByteArray encodeDeletion(quint32 key) {
    QByteArray bytes;
    bytes.reserve(kDeletionLength);
    BinaryWriter out(bytes);
    out.writeUint32(0);
    out.writeByte(kIntKey);
    out.writeUint32(key);
    finish(bytes);
    return bytes;
}

std::optional<qsizetype> acceptedLength(QByteArrayView data, qsizetype offset) {
    const qsizetype left = data.size() - offset;
    if (left < 4) {
        return std::nullopt;
    }
    const qsizetype length = storedLength(data, offset);
    if (length < kMinLength || length > left) {
        return std::nullopt;
    }
    const quint32 stored = qFromLittleEndian<quint32>(data.data() + offset + length - 4);
    if (stored != crc32(data.sliced(offset, length - 4))) {
        return std::nullopt;
    }
    return length;
}

Decoded decode(QByteArrayView frame) {
    BinaryReader in(frame.sliced(4, frame.size() - 8));
    Decoded d;
    const quint8 keyKind = in.readByte();
    if (keyKind == kTextKey) {
        throw StoreError(StoreError::Kind::Corrupt,
                         QStringLiteral("Text keys are not supported in this store."));
    }
    if (keyKind != kIntKey) {
        throw StoreError(StoreError::Kind::Corrupt,
                         QStringLiteral("Unknown key kind %1.").arg(keyKind));
    }
    d.key = in.readUint32();
    if (in.remaining() == 0) {
        d.isDeletion = true;
        return d;
    }
    d.valueType = in.readByte();
    d.record = in.readBytes(in.remaining());
    return d;
}

} // namespace lumetra::Frame
