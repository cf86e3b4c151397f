#include "SessionListReader.h"

#include "data/models/WireFormatError.h"

namespace lumetra {

QJsonArray SessionListReader::read(const QJsonValue& body) {
    if (!body.isArray()) {
        throw WireFormatError(QStringLiteral("The session list is not a list."));
    }
    return body.toArray();
}

} // namespace lumetra
