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

Loaded load(QByteArrayView data, const CodecRegistry& codecs, int expectedTypeId) {
    Loaded out;
    TextPool pool;
    Visitor visitor;
    visitor.onValue = [&](const ValueFrame& v) {
        if (v.codec->typeId() != expectedTypeId) {
            throw StoreError(StoreError::Kind::Corrupt,
                             QStringLiteral("A record of type id %1 where type id %2 belongs.")
                                 .arg(v.codec->typeId())
                                 .arg(expectedTypeId));
        }
        Entry entry{v.codec->readChecked(v.fields, pool), v.offset, v.length};
        // Keys mostly arrive in ascending order: a new highest key goes in without a search.
        const bool highest = out.entries.empty() || v.key > out.entries.rbegin()->first;
        auto it = highest ? out.entries.end() : out.entries.lower_bound(v.key);
        if (it != out.entries.end() && it->first == v.key) {
            it->second = std::move(entry);
            ++out.deletedEntries;
        } else {
            out.entries.emplace_hint(it, v.key, std::move(entry));
        }
        if (!out.maxKey || v.key > *out.maxKey) {
            out.maxKey = v.key;
        }
    };
    visitor.onDeletion = [&](quint32 key) {
        if (out.entries.erase(key) != 0) {
            ++out.deletedEntries;
        }
    };
    out.validLength = scan(data, codecs, visitor);
    out.damaged = out.validLength < data.size();
    return out;
}

} // namespace lumetra::BoxReader
