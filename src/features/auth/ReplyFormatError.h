#pragma once

#include <QString>
#include <stdexcept>

namespace lumetra {

// A sign-in reply whose shape is not what the servers promise. The message names the field,
// never its value: values of these replies are tokens.
class ReplyFormatError final : public std::runtime_error {
public:
    explicit ReplyFormatError(const QString& message)
        : std::runtime_error(message.toStdString()) {}

    // A JsonFields report: the key holds something other than `expected`.
    [[noreturn]] static void wrongType(const QString& key, const char* expected) {
        throw ReplyFormatError(
            QStringLiteral("reply field \"%1\" is not %2").arg(key, QString::fromLatin1(expected)));
    }
};

} // namespace lumetra
