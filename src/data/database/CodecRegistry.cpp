#include "CodecRegistry.h"

#include "StoreError.h"
#include "models/ApplicationsUsedModelAdapter.h"
#include "models/EmpActivityModelAdapter.h"
#include "models/EmpClockinOutModelAdapter.h"
#include "models/EmpSessionModelAdapter.h"

namespace lumetra {

void CodecRegistry::registerCodec(std::unique_ptr<RecordCodec> codec) {
    const int id = codec->typeId();
    if (id < 0 || id > kMaxTypeId) {
        throw StoreError(StoreError::Kind::Usage,
                         QStringLiteral("Type id %1 is outside 0 to 223.").arg(id));
    }
    if (m_codecs.count(id) != 0) {
        throw StoreError(StoreError::Kind::Usage,
                         QStringLiteral("There is already a codec for type id %1.").arg(id));
    }
    m_codecs.emplace(id, std::move(codec));
}

const RecordCodec* CodecRegistry::find(int typeId) const {
    auto it = m_codecs.find(typeId);
    return it == m_codecs.end() ? nullptr : it->second.get();
}

void CodecRegistry::registerAgentCodecs(CodecRegistry& registry) {
    registry.registerCodec(std::make_unique<EmpSessionModelAdapter>());
    registry.registerCodec(std::make_unique<EmpActivityModelAdapter>());
    registry.registerCodec(std::make_unique<ApplicationsUsedModelAdapter>());
    registry.registerCodec(std::make_unique<EmpClockinOutModelAdapter>());
}

} // namespace lumetra
