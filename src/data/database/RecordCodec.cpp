#include "RecordCodec.h"

#include "StoreError.h"

#include <algorithm>
#include <bit>

namespace lumetra {

std::shared_ptr<StoredObject> RecordCodec::read(const DecodedFields& fields, TextPool& pool) const {
    check(fields);
    return build(fields, pool);
}

const RecordCodec::Masks& RecordCodec::masks() const {
    std::call_once(m_masksOnce, [this] {
        for (const FieldSpec& field : schema().fields) {
            const quint32 bit = 1U << field.number;
            const bool noneAllowed = field.optional || field.hasDefault;
            m_masks.required |= noneAllowed ? 0 : bit;
            m_masks.noneAllowed |= noneAllowed ? bit : 0;
            (field.kind == FieldSpec::Kind::Text ? m_masks.texts : m_masks.ints) |= bit;
        }
    });
    return m_masks;
}

void RecordCodec::check(const DecodedFields& fields) const {
    const Masks& m = masks();
    const quint32 missing = m.required & ~fields.present;
    const quint32 fitting =
        (m.texts & fields.texts) | (m.ints & fields.ints) | (m.noneAllowed & fields.nones);
    const quint32 wrongType = fields.present & (m.texts | m.ints) & ~fitting;
    if (const quint32 bad = missing | wrongType) {
        fail(fields, std::countr_zero(bad));
    }
}

void RecordCodec::fail(const DecodedFields& fields, int number) const {
    const RecordSchema& s = schema();
    const auto field = std::find_if(s.fields.begin(), s.fields.end(),
                                    [number](const FieldSpec& f) { return f.number == number; });
    Q_ASSERT(field != s.fields.end());
    const QString described = QStringLiteral("%1 (%2) of %3")
                                  .arg(number)
                                  .arg(QLatin1StringView(*field->name ? field->name : "unnamed"),
                                       QLatin1StringView(s.kindName));
    if (!fields.has(number)) {
        throw StoreError(StoreError::Kind::Corrupt,
                         QStringLiteral("Missing required field %1.").arg(described));
    }
    throw StoreError(StoreError::Kind::Corrupt,
                     QStringLiteral("Field %1 has the wrong type.").arg(described));
}

} // namespace lumetra
