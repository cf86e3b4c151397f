#include "SignInReply.h"

#include "ReplyFormatError.h"
#include "core/utils/JsonText.h"

namespace lumetra::SignInReply {

namespace {

QJsonObject objectOf(const QJsonValue& body) {
    if (!body.isObject()) {
        throw ReplyFormatError(QStringLiteral("reply body is not a JSON object"));
    }
    return body.toObject();
}

} // namespace

JsonFields fields(const QJsonValue& body) {
    return JsonFields(objectOf(body), &ReplyFormatError::wrongType);
}

QString keysText(const QJsonValue& body) {
    if (JsonText::isMissing(body)) {
        return QStringLiteral("null");
    }
    return JsonFields::keysText(objectOf(body));
}

} // namespace lumetra::SignInReply
