#pragma once

#include "RecordCodec.h"

#include <map>
#include <memory>

namespace lumetra {

// The record kinds a store can read and write, by type id.
class CodecRegistry final {
public:
    CodecRegistry() = default;
    Q_DISABLE_COPY_MOVE(CodecRegistry)

    // Fails when the id is outside 0..223 or already taken.
    void registerCodec(std::unique_ptr<RecordCodec> codec);
    const RecordCodec* find(int typeId) const;
    bool isEmpty() const { return m_codecs.empty(); }

    // The four record kinds of the agent, registered in their fixed order.
    static void registerAgentCodecs(CodecRegistry& registry);

private:
    std::map<int, std::unique_ptr<RecordCodec>> m_codecs;
};

} // namespace lumetra
