// A reply of the account server or of the token exchange, read the way sign-in reads it:
// the fields it takes, the keys and the redacted body it logs, and an error's reason.
#include "ReplyInput.h"
#include "RoundTrip.h"
#include "core/utils/JsonText.h"
#include "features/auth/ReplyFormatError.h"
#include "features/auth/SignInReply.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace lumetra;

namespace {

// No secret may reach the log, however deep the reply hides it.
void requireRedacted(const QJsonValue& value) {
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.key() == QStringLiteral("access") || it.key() == QStringLiteral("token")) {
                fuzz::require(it.value() == QJsonValue(QStringLiteral("<redacted>")),
                              "a token left in the logged body");
            }
            requireRedacted(it.value());
        }
    } else if (value.isArray()) {
        for (const QJsonValue& item : value.toArray()) {
            requireRedacted(item);
        }
    }
}

void readSignIn(const QJsonValue& body) {
    try {
        SignInReply::fields(body).text(QStringLiteral("token"));
    } catch (const ReplyFormatError&) {
    }
    try {
        SignInReply::keysText(body);
    } catch (const ReplyFormatError&) {
    }
    try {
        const JsonFields reply = SignInReply::fields(body);
        reply.text(QStringLiteral("access"));
        reply.text(QStringLiteral("refresh"));
        reply.anyForMessage(QStringLiteral("emp_id"));
        reply.textOr(QStringLiteral("full_name"), QString());
        reply.textOr(QStringLiteral("company_name"), QString());
        if (const auto settings = reply.object(QStringLiteral("settings"))) {
            SignInReply::fields(*settings).integer(QStringLiteral("screenshots_per_hour"));
        }
    } catch (const ReplyFormatError&) {
    }
    // An error reply: its reason as the employee sees it.
    if (body.isObject()) {
        const QJsonObject object = body.toObject();
        JsonText::forMessage(object.value(QStringLiteral("detail")));
        JsonText::forMessage(object.value(QStringLiteral("non_field_errors")));
    }
    const QString logged = JsonText::forLog(body);
    fuzz::require(!logged.contains(u'\n'), "a line break in a logged body");
    requireRedacted(JsonText::redacted(body));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    readSignIn(fuzz::replyBody(data, size));
    return 0;
}
