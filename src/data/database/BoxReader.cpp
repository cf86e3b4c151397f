#include "BoxReader.h"

#include "BinaryReader.h"
#include "Frame.h"
#include "StoreError.h"
#include "TextPool.h"
#include "ValueCodec.h"

namespace lumetra::BoxReader {

ValueFrame decodeValue(quint32 key, quint8 valueType, QByteArrayView record,
                       const CodecRegistry& codecs) {
    if (valueType < kRecordTypeOffset) {
        throw StoreError(StoreError::Kind::Corrupt,
                         QStringLiteral("Value type %1 is not a record.").arg(valueType));
    }
    const int typeId = valueType - kRecordTypeOffset;
    const RecordCodec* codec = codecs.find(typeId);
    if (codec == nullptr) {
        throw StoreError(StoreError::Kind::Corrupt,
                         QStringLiteral("Unknown type id %1.").arg(typeId));
    }
    BinaryReader in(record);
    ValueFrame v{key, codec, ValueCodec::readFields(in), 0, 0};
    codec->check(v.fields);
    return v;
}

qsizetype scan(QByteArrayView data, const CodecRegistry& codecs, const Visitor& visitor) {
    qsizetype offset = 0;
    while (offset < data.size()) {
        const std::optional<qsizetype> length = Frame::acceptedLength(data, offset);
        if (!length) {
            break;
        }
        const QByteArrayView bytes = data.sliced(offset, *length);
        try {
            const Frame::Decoded frame = Frame::decode(bytes);
            if (frame.isDeletion) {
                visitor.onDeletion(frame.key);
            } else {
                ValueFrame v = decodeValue(frame.key, frame.valueType, frame.record, codecs);
                v.offset = offset;
                v.length = *length;
                visitor.onValue(v);
            }
        } catch (const StoreError& e) {
            throw StoreError(e.kind(),
                             QStringLiteral("Frame at byte %1: %2").arg(offset).arg(e.message()));
        }
        offset += *length;
    }
    return offset;
}

namespace {

// An upper bound on the records a file can yield, from the frame lengths alone: growing the
// table by doubling would touch several times its final memory.
qsizetype countValueFrames(QByteArrayView data) {
    qsizetype count = 0;
    qsizetype offset = 0;
    while (data.size() - offset >= 4) {
        quint32 length = 0;
        for (int i = 3; i >= 0; --i) {
            length = (length << 8) | static_cast<quint8>(data[offset + i]);
        }
        if (length < Frame::kMinLength || length > data.size() - offset) {
            break;
        }
        count += length > Frame::kDeletionLength ? 1 : 0;
        offset += length;
    }
    return count;
}

} // namespace

Loaded load(QByteArrayView data, const CodecRegistry& codecs, int expectedTypeId,
            const Adopt& adopt) {
    Loaded out;
    out.records.reserve(countValueFrames(data));
    TextPool pool;
    Visitor visitor;
    visitor.onValue = [&](const ValueFrame& v) {
        if (v.codec->typeId() != expectedTypeId) {
            throw StoreError(StoreError::Kind::Corrupt,
                             QStringLiteral("A record of type id %1 where type id %2 belongs.")
                                 .arg(v.codec->typeId())
                                 .arg(expectedTypeId));
        }
        std::shared_ptr<StoredObject> record = v.codec->readChecked(v.fields, pool);
        if (adopt) {
            adopt(*record, v.key);
        }
        if (out.records.assign(v.key, std::move(record))) {
            ++out.deletedEntries;
        }
        if (!out.maxKey || v.key > *out.maxKey) {
            out.maxKey = v.key;
        }
    };
    visitor.onDeletion = [&](quint32 key) {
        if (out.records.remove(key)) {
            ++out.deletedEntries;
        }
    };
    out.validLength = scan(data, codecs, visitor);
    out.damaged = out.validLength < data.size();
    out.records.settle();
    return out;
}

} // namespace lumetra::BoxReader
