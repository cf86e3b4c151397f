// The session list reply as the synchroniser reads it to close sessions left open: the list,
// each item's server id and its end time.
#include "ReplyInput.h"
#include "RoundTrip.h"
#include "core/utils/JsonText.h"
#include "data/api/endpoints/SessionListReader.h"
#include "data/database/daos/ServerSessionReader.h"
#include "data/models/WireFormatError.h"

#include <QJsonObject>

using namespace lumetra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const QJsonArray list = SessionListReader::read(fuzz::replyBody(data, size));
        for (const QJsonValue& value : list) {
            const QJsonObject item = value.toObject();
            JsonText::toText(item.value(QStringLiteral("session_id")));
            if (const auto end =
                    ServerSessionReader::parseTime(item.value(QStringLiteral("end_time")))) {
                fuzz::require(end->isValid(), "an invalid end time taken as read");
            }
        }
    } catch (const WireFormatError&) {
    }
    return 0;
}
