#pragma once

#include "core/utils/JsonFields.h"

#include <QJsonValue>
#include <QString>

// The bodies of the sign-in, token and refresh replies, read with the common field readers;
// every shape fault is a ReplyFormatError.
namespace lumetra::SignInReply {

// Throws ReplyFormatError unless the body is a JSON object.
JsonFields fields(const QJsonValue& body);

// "[access, emp_id, …]" for an object, "null" for no body; throws for anything else.
QString keysText(const QJsonValue& body);

} // namespace lumetra::SignInReply
