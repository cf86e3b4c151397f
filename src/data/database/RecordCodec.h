#pragma once

#include "BinaryWriter.h"
#include "FieldValue.h"
#include "RecordSchema.h"
#include "StoredObject.h"
#include "TextPool.h"

#include <memory>
#include <mutex>

namespace lumetra {

// Turns one record kind into bytes and back. Every field is always written, in ascending
// number; on read a required field that is missing or of the wrong type fails the record.
class RecordCodec {
public:
    RecordCodec() = default;
    virtual ~RecordCodec() = default;
    Q_DISABLE_COPY_MOVE(RecordCodec)

    virtual const RecordSchema& schema() const = 0;
    int typeId() const { return schema().typeId; }

    std::shared_ptr<StoredObject> read(const DecodedFields& fields, TextPool& pool) const;
    // The same for fields that have already passed check(), as BoxReader::decodeValue leaves
    // them: opening a box would otherwise check every record twice.
    std::shared_ptr<StoredObject> readChecked(const DecodedFields& fields, TextPool& pool) const {
        return build(fields, pool);
    }
    // The record from bytes in the layout write() gives them (see ValueCodec::CanonicalReader),
    // or null when they are in any other, which read() then takes.
    virtual std::shared_ptr<StoredObject> readCanonical(QByteArrayView record,
                                                        TextPool& pool) const {
        Q_UNUSED(record);
        Q_UNUSED(pool);
        return nullptr;
    }
    // Whether records of this kind leave their large texts in the box file once written.
    virtual bool leavesLargeTextsInFile() const { return false; }
    // Writes the field-count byte and the fields (not the type byte in front of them).
    virtual void write(BinaryWriter& out, const StoredObject& record) const = 0;

    // Fails unless every field the schema knows is present with its type, or may be absent.
    void check(const DecodedFields& fields) const;

private:
    // The schema as bit masks by field number, so checking a record is a few operations.
    struct Masks {
        quint32 required = 0;
        quint32 ints = 0;
        quint32 texts = 0;
        quint32 noneAllowed = 0;
    };
    const Masks& masks() const;
    [[noreturn]] void fail(const DecodedFields& fields, int number) const;

    mutable std::once_flag m_masksOnce;
    mutable Masks m_masks;

protected:
    // Called only after check() passed, so the accessors below cannot fail.
    virtual std::shared_ptr<StoredObject> build(const DecodedFields& fields,
                                                TextPool& pool) const = 0;

    // In the header: opening a box calls these a dozen times per record.
    static QString text(const DecodedFields& f, int number, TextPool& pool) {
        return pool.text(f.at(number).text);
    }
    static std::optional<QString> optionalText(const DecodedFields& f, int number, TextPool& pool) {
        if (!holdsValue(f, number)) {
            return std::nullopt;
        }
        return pool.text(f.at(number).text);
    }
    static std::optional<QString> pooled(const std::optional<QByteArrayView>& utf8,
                                         TextPool& pool) {
        return utf8 ? std::optional<QString>(pool.text(*utf8)) : std::nullopt;
    }
    static std::optional<QString> own(const std::optional<QByteArrayView>& utf8) {
        return utf8 ? std::optional<QString>(TextPool::decode(*utf8)) : std::nullopt;
    }
    // For a text that every record has its own of (a server id): pooling it would only fill
    // the pool.
    static std::optional<QString> optionalOwnText(const DecodedFields& f, int number) {
        if (!holdsValue(f, number)) {
            return std::nullopt;
        }
        return TextPool::decode(f.at(number).text);
    }
    // A field with a default reads as that default when it is absent or none.
    static qint64 integer(const DecodedFields& f, int number, qint64 fallback = 0) {
        return holdsValue(f, number) ? f.at(number).intValue : fallback;
    }
    static std::optional<qint64> optionalInteger(const DecodedFields& f, int number) {
        if (!holdsValue(f, number)) {
            return std::nullopt;
        }
        return f.at(number).intValue;
    }

    static bool holdsValue(const DecodedFields& f, int number) {
        return f.has(number) && f.at(number).type != ValueType::None;
    }
};

} // namespace lumetra
