#include "RecordCodec.h"

#include "StoreError.h"

namespace lumetra {

std::shared_ptr<StoredObject> RecordCodec::read(const DecodedFields& fields, TextPool& pool) const {
    check(fields);
    return build(fields, pool);
}

void RecordCodec::check(const DecodedFields& fields) const {
    const RecordSchema& s = schema();
    for (const FieldSpec& field : s.fields) {
        const auto describe = [&] {
            return QStringLiteral("%1 (%2) of %3")
                .arg(field.number)
                .arg(QLatin1StringView(*field.name ? field.name : "unnamed"),
                     QLatin1StringView(s.kindName));
        };
        if (!fields.has(field.number)) {
            if (field.optional || field.hasDefault) {
                continue;
            }
            throw StoreError(StoreError::Kind::Corrupt,
                             QStringLiteral("Missing required field %1.").arg(describe()));
        }
        const ValueType t = fields.at(field.number).type;
        const ValueType wanted =
            field.kind == FieldSpec::Kind::Text ? ValueType::Text : ValueType::Int;
        const bool noneAllowed = field.optional || field.hasDefault;
        if (t != wanted && !(t == ValueType::None && noneAllowed)) {
            throw StoreError(StoreError::Kind::Corrupt,
                             QStringLiteral("Field %1 has the wrong type.").arg(describe()));
        }
    }
}

QString RecordCodec::text(const DecodedFields& f, int number, TextPool& pool) {
    return pool.text(f.at(number).text);
}

std::optional<QString> RecordCodec::optionalText(const DecodedFields& f, int number,
                                                 TextPool& pool) {
    if (!f.has(number) || f.at(number).type == ValueType::None) {
        return std::nullopt;
    }
    return pool.text(f.at(number).text);
}

std::optional<QString> RecordCodec::optionalOwnText(const DecodedFields& f, int number) {
    if (!f.has(number) || f.at(number).type == ValueType::None) {
        return std::nullopt;
    }
    return QString::fromUtf8(f.at(number).text);
}

qint64 RecordCodec::integer(const DecodedFields& f, int number, qint64 fallback) {
    if (!f.has(number) || f.at(number).type == ValueType::None) {
        return fallback;
    }
    return f.at(number).intValue;
}

std::optional<qint64> RecordCodec::optionalInteger(const DecodedFields& f, int number) {
    if (!f.has(number) || f.at(number).type == ValueType::None) {
        return std::nullopt;
    }
    return f.at(number).intValue;
}

} // namespace lumetra
