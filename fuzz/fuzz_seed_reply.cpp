// The session list reply as seeding an empty day reads it: each item into a session record,
// which must then survive the store's own encoding.
#include "ReplyInput.h"
#include "RoundTrip.h"
#include "data/api/endpoints/SessionListReader.h"
#include "data/database/Frame.h"
#include "data/database/daos/ServerSessionReader.h"
#include "data/models/WireFormatError.h"

using namespace lumetra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const CodecRegistry& codecs = fuzz::agentCodecs();
    try {
        const QJsonArray list = SessionListReader::read(fuzz::replyBody(data, size));
        constexpr qint64 kNowMs = 1735689600000;
        for (const QJsonValue& item : list) {
            const std::shared_ptr<EmpSessionModel> record =
                ServerSessionReader::readSeed(item, QStringLiteral("E-17"), kNowMs);
            if (!record) {
                continue;
            }
            fuzz::require(record->syncToServer == 1, "a seeded session that is not synced");
            const QByteArray frame =
                Frame::encodeValue(0, *codecs.find(EmpSessionModel::kTypeId), *record);
            fuzz::checkRoundTrip(frame, codecs);
        }
    } catch (const WireFormatError&) {
    }
    return 0;
}
