#include "EmpSessionModelAdapter.h"

#include "EmpSessionModel.h"
#include "data/database/ValueCodec.h"

namespace lumetra {

using K = FieldSpec::Kind;

const RecordSchema& EmpSessionModelAdapter::schema() const {
    static const RecordSchema s{"EmpSessionModel",
                                EmpSessionModel::kTypeId,
                                {
                                    {0, "sessionType", K::Text},
                                    {1, "employee", K::Text},
                                    // required keys whose value may be none
                                    {2, "taskId", K::Text, true},
                                    {3, "project", K::Text, true},
                                    {4, "startTimeMs", K::Int},
                                    {5, "endTimeMs", K::Int, true},
                                    {6, "durationSeconds", K::Int, false, true, 0},
                                    {7, "notes", K::Text, true},
                                    {8, "syncToServer", K::Int, false, true, 0},
                                    {9, "serverSessionId", K::Text, true},
                                    {10, "createdAtMs", K::Int},
                                    {11, "updatedAtMs", K::Int},
                                }};
    return s;
}

std::shared_ptr<StoredObject> EmpSessionModelAdapter::build(const DecodedFields& f,
                                                            TextPool& pool) const {
    auto r = std::make_shared<EmpSessionModel>(
        integer(f, 10), text(f, 1, pool), optionalText(f, 3, pool), text(f, 0, pool), integer(f, 4),
        optionalText(f, 2, pool), integer(f, 11));
    r->endTimeMs = optionalInteger(f, 5);
    r->durationSeconds = integer(f, 6, 0);
    r->notes = optionalText(f, 7, pool);
    r->syncToServer = integer(f, 8, 0);
    r->serverSessionId = optionalOwnText(f, 9);
    return r;
}

void EmpSessionModelAdapter::write(BinaryWriter& out, const StoredObject& record) const {
    const auto& r = static_cast<const EmpSessionModel&>(record);
    out.writeByte(12);
    out.writeByte(0);
    ValueCodec::writeText(out, r.sessionType);
    out.writeByte(1);
    ValueCodec::writeText(out, r.employee);
    out.writeByte(2);
    ValueCodec::writeOptionalText(out, r.taskId);
    out.writeByte(3);
    ValueCodec::writeOptionalText(out, r.project);
    out.writeByte(4);
    ValueCodec::writeInt(out, r.startTimeMs);
    out.writeByte(5);
    ValueCodec::writeOptionalInt(out, r.endTimeMs);
    out.writeByte(6);
    ValueCodec::writeInt(out, r.durationSeconds);
    out.writeByte(7);
    ValueCodec::writeOptionalText(out, r.notes);
    out.writeByte(8);
    ValueCodec::writeInt(out, r.syncToServer);
    out.writeByte(9);
    ValueCodec::writeOptionalText(out, r.serverSessionId);
    out.writeByte(10);
    ValueCodec::writeInt(out, r.createdAtMs);
    out.writeByte(11);
    ValueCodec::writeInt(out, r.updatedAtMs);
}

} // namespace lumetra
