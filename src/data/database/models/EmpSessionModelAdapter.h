#pragma once

#include "data/database/RecordCodec.h"

namespace lumetra {

class EmpSessionModelAdapter final : public RecordCodec {
public:
    EmpSessionModelAdapter() = default;
    const RecordSchema& schema() const override;
    void write(BinaryWriter& out, const StoredObject& record) const override;
    std::shared_ptr<StoredObject> readCanonical(QByteArrayView record,
                                                TextPool& pool) const override;

protected:
    std::shared_ptr<StoredObject> build(const DecodedFields& f, TextPool& pool) const override;
};

} // namespace lumetra
