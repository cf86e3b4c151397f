#include "EmpClockinOutModelAdapter.h"

#include "EmpClockinOutModel.h"
#include "data/database/ValueCodec.h"

namespace lumetra {

using K = FieldSpec::Kind;

const RecordSchema& EmpClockinOutModelAdapter::schema() const {
    static const RecordSchema s{"EmpClockinOutModel",
                                EmpClockinOutModel::kTypeId,
                                {
                                    {0, "", K::Text},
                                    {1, "", K::Int},
                                    {2, "", K::Int, true},
                                    {3, "", K::Text},
                                    {4, "", K::Int},
                                    {5, "", K::Int},
                                    {6, "", K::Text, true},
                                    {7, "", K::Int},
                                }};
    return s;
}

std::shared_ptr<StoredObject> EmpClockinOutModelAdapter::build(const DecodedFields& f,
                                                               TextPool& pool) const {
    auto r = std::make_shared<EmpClockinOutModel>();
    r->field0 = text(f, 0, pool);
    r->field1 = integer(f, 1);
    r->field2 = optionalInteger(f, 2);
    r->field3 = text(f, 3, pool);
    r->field4 = integer(f, 4);
    r->field5 = integer(f, 5);
    r->field6 = optionalText(f, 6, pool);
    r->field7 = integer(f, 7);
    return r;
}

void EmpClockinOutModelAdapter::write(BinaryWriter& out, const StoredObject& record) const {
    const auto& r = static_cast<const EmpClockinOutModel&>(record);
    out.writeByte(8);
    out.writeByte(0);
    ValueCodec::writeText(out, r.field0);
    out.writeByte(1);
    ValueCodec::writeInt(out, r.field1);
    out.writeByte(2);
    ValueCodec::writeOptionalInt(out, r.field2);
    out.writeByte(3);
    ValueCodec::writeText(out, r.field3);
    out.writeByte(4);
    ValueCodec::writeInt(out, r.field4);
    out.writeByte(5);
    ValueCodec::writeInt(out, r.field5);
    out.writeByte(6);
    ValueCodec::writeOptionalText(out, r.field6);
    out.writeByte(7);
    ValueCodec::writeInt(out, r.field7);
}

} // namespace lumetra
