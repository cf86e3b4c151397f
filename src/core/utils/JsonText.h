#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>

// How values of the servers' replies read as text. Two forms exist on purpose: ids and times
// are compared with what the server's other clients wrote (toText), while messages shown to
// the employee and the sign-in log use the friendlier form (forMessage).
namespace lumetra::JsonText {

// A JSON value "converted to text" the way the server's other clients do it: strings as they
// are, integers in decimal, reals to 17 significant digits with a fraction (Qt holds 5.0 as the
// integer 5), booleans as true/false, arrays and objects as compact JSON; none for null and
// absent values.
std::optional<QString> toText(const QJsonValue& value);

// A value as messages show it: texts as they are, integers in decimal, reals in their shortest
// form with a fraction, lists as "[a, b]" and objects as "{key: value}" with their
// texts unquoted, null and absent as "null".
QString forMessage(const QJsonValue& value);

// True for a number Qt holds as an integer: any whole number that fits 64 bits.
bool isInteger(const QJsonValue& value);

// True for null and for a key that is not there: both mean "no value" in every reply.
bool isMissing(const QJsonValue& value);

// A reply body fit for the log: compact JSON with every secret-bearing field's value (tokens,
// keys, passwords, at any depth) replaced by "<redacted>"; "null" for no body; a text that is
// not JSON as it is, its line breaks written as "\n".
QString forLog(const QJsonValue& body);
QJsonValue redacted(const QJsonValue& value);

} // namespace lumetra::JsonText
