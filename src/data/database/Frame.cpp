#include "Frame.h"

#include "BinaryReader.h"
#include "BinaryWriter.h"
#include "FieldValue.h"
#include "RecordCodec.h"
#include "StoreError.h"
#include "WideCrc.h"

#include <QtEndian>
#include <libdeflate.h>

namespace lumetra::Frame {

namespace {

constexpr quint8 kIntKey = 0;
constexpr qsizetype kWideCrcFrom = 384;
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
    return crc32(0, data);
}

quint32 crc32(quint32 crc, QByteArrayView data) {
    // Both are zlib's CRC-32 and carry each other's results on. A box of short records is
    // checked a few hundred bytes at a time, where libdeflate's folding starts up fastest.
    const auto size = static_cast<size_t>(data.size());
    if (data.size() < kWideCrcFrom) {
        return libdeflate_crc32(crc, data.data(), size);
    }
    return wideCrc32(crc, reinterpret_cast<const unsigned char*>(data.data()), size);
}

Draft draftValue(quint32 key, const RecordCodec& codec, const StoredObject& record) {
    Draft draft;
    draft.bytes.reserve(256);
    BinaryWriter out(draft.bytes);
    out.writeUint32(0); // patched once the length is known
    out.writeByte(kIntKey);
    out.writeUint32(key);
    out.writeByte(static_cast<quint8>(codec.typeId() + kRecordTypeOffset));
    codec.write(out, record);
    draft.gaps = out.gaps();
    return draft;
}

QByteArray encodeValue(quint32 key, const RecordCodec& codec, const StoredObject& record) {
    Draft draft = draftValue(key, codec, record);
    if (!draft.gaps.empty()) {
        throw StoreError(StoreError::Kind::Usage,
                         QStringLiteral("A text of the record is in its box file only."));
    }
    finish(draft.bytes);
    return std::move(draft.bytes);
}

QByteArray complete(const Draft& draft, const HeldBytes& held) {
    qsizetype total = draft.bytes.size() + 4;
    for (const BinaryWriter::Gap& gap : draft.gaps) {
        total += gap.size;
    }
    QByteArray bytes;
    bytes.reserve(total);
    qsizetype from = 0;
    for (const BinaryWriter::Gap& gap : draft.gaps) {
        bytes.append(QByteArrayView(draft.bytes).sliced(from, gap.at - from));
        const QByteArray text = held(gap.field);
        if (text.size() != gap.size) {
            throw StoreError(
                StoreError::Kind::Corrupt,
                QStringLiteral("Field %1 in the box file is not the record's.").arg(gap.field));
        }
        bytes.append(text);
        from = gap.at;
    }
    bytes.append(QByteArrayView(draft.bytes).sliced(from));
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
