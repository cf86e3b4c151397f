#pragma once

#include <QJsonValue>
#include <QString>

namespace lumetra {

// How reply values read as text: in messages shown to the employee and in the sign-in log.
class ReplyText final {
public:
    ReplyText() = delete;

    // Texts as they are, integers in decimal, reals with a fraction ("5.0"), lists as
    // "[a, b]" and objects as "{key: value}" with their texts unquoted, null as "null".
    static QString of(const QJsonValue& value);
    // True for a number written without fraction or exponent.
    static bool isInteger(const QJsonValue& value);

    // A reply body fit for the log: compact JSON with every secret-bearing field's value
    // (tokens, keys, passwords, at any depth) replaced by "<redacted>"; "null" for no body;
    // a text that is not JSON as it is, its line breaks written as "\n".
    static QString forLog(const QJsonValue& body);
    static QJsonValue redacted(const QJsonValue& value);
};

} // namespace lumetra
