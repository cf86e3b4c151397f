#include "EmpActivityModelAdapter.h"

#include "EmpActivityModel.h"
#include "data/database/ValueCodec.h"

namespace lumetra {

using K = FieldSpec::Kind;

const RecordSchema& EmpActivityModelAdapter::schema() const {
    static const RecordSchema s{"EmpActivityModel",
                                EmpActivityModel::kTypeId,
                                {
                                    {0, "member", K::Text},
                                    {1, "sessionLocalId", K::Int, true},
                                    {2, "activityType", K::Text},
                                    {3, "imageBase64", K::Text},
                                    {4, "thumbnailBase64", K::Text, true},
                                    {5, "", K::Text, true},
                                    {6, "", K::Text, true},
                                    {7, "", K::Int},
                                    {8, "", K::Int},
                                    {9, "synced", K::Int},
                                    {10, "timestampMs", K::Int},
                                    {11, "createdAtMs", K::Int},
                                }};
    return s;
}

std::shared_ptr<StoredObject> EmpActivityModelAdapter::build(const DecodedFields& f,
                                                             TextPool& pool) const {
    auto r = std::make_shared<EmpActivityModel>();
    r->member = text(f, 0, pool);
    r->sessionLocalId = optionalInteger(f, 1);
    r->activityType = text(f, 2, pool);
    const QByteArrayView image = f.at(3).text;
    r->imageBase64 = pool.leavesLargeTextsInFile() ? HeldText::inFile(image.size())
                                                   : HeldText::fromUtf8(image.toByteArray());
    if (holdsValue(f, 4)) {
        r->thumbnailBase64 = HeldText::fromUtf8(f.at(4).text.toByteArray());
    }
    r->field5 = optionalText(f, 5, pool);
    r->field6 = optionalText(f, 6, pool);
    r->field7 = integer(f, 7);
    r->field8 = integer(f, 8);
    r->synced = integer(f, 9);
    r->timestampMs = integer(f, 10);
    r->createdAtMs = integer(f, 11);
    return r;
}

void EmpActivityModelAdapter::write(BinaryWriter& out, const StoredObject& record) const {
    const auto& r = static_cast<const EmpActivityModel&>(record);
    out.writeByte(12);
    out.writeByte(0);
    ValueCodec::writeText(out, r.member);
    out.writeByte(1);
    ValueCodec::writeOptionalInt(out, r.sessionLocalId);
    out.writeByte(2);
    ValueCodec::writeText(out, r.activityType);
    ValueCodec::writeField(out, 3, r.imageBase64);
    ValueCodec::writeOptionalField(out, 4, r.thumbnailBase64);
    out.writeByte(5);
    ValueCodec::writeOptionalText(out, r.field5);
    out.writeByte(6);
    ValueCodec::writeOptionalText(out, r.field6);
    out.writeByte(7);
    ValueCodec::writeInt(out, r.field7);
    out.writeByte(8);
    ValueCodec::writeInt(out, r.field8);
    out.writeByte(9);
    ValueCodec::writeInt(out, r.synced);
    out.writeByte(10);
    ValueCodec::writeInt(out, r.timestampMs);
    out.writeByte(11);
    ValueCodec::writeInt(out, r.createdAtMs);
}

} // namespace lumetra
