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

std::shared_ptr<StoredObject> EmpSessionModelAdapter::readCanonical(QByteArrayView record,
                                                                    TextPool& pool) const {
    ValueCodec::CanonicalReader in(record);
    QByteArrayView sessionType;
    QByteArrayView employee;
    std::optional<QByteArrayView> taskId;
    std::optional<QByteArrayView> project;
    qint64 startTimeMs = 0;
    std::optional<qint64> endTimeMs;
    qint64 durationSeconds = 0;
    std::optional<QByteArrayView> notes;
    qint64 syncToServer = 0;
    std::optional<QByteArrayView> serverSessionId;
    qint64 createdAtMs = 0;
    qint64 updatedAtMs = 0;
    if (!(in.count(12) && in.text(0, sessionType) && in.text(1, employee) &&
          in.optionalText(2, taskId) && in.optionalText(3, project) && in.integer(4, startTimeMs) &&
          in.optionalInteger(5, endTimeMs) && in.integer(6, durationSeconds) &&
          in.optionalText(7, notes) && in.integer(8, syncToServer) &&
          in.optionalText(9, serverSessionId) && in.integer(10, createdAtMs) &&
          in.integer(11, updatedAtMs))) {
        return nullptr;
    }
    auto r = std::make_shared<EmpSessionModel>(createdAtMs, pool.text(employee),
                                               pooled(project, pool), pool.text(sessionType),
                                               startTimeMs, pooled(taskId, pool), updatedAtMs);
    r->endTimeMs = endTimeMs;
    r->durationSeconds = durationSeconds;
    r->notes = pooled(notes, pool);
    r->syncToServer = syncToServer;
    r->serverSessionId = own(serverSessionId);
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
