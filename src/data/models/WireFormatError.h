#pragma once

#include <QString>
#include <stdexcept>

namespace lumetra {

// A reply of the server that does not have the shape the agent reads.
class WireFormatError final : public std::runtime_error {
public:
    explicit WireFormatError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message) {}
    QString message() const { return m_message; }

    // A JsonFields report: the key holds something other than `expected`.
    [[noreturn]] static void wrongType(const QString& key, const char* expected) {
        throw WireFormatError(
            QStringLiteral("\"%1\" is not %2.").arg(key, QLatin1StringView(expected)));
    }

private:
    QString m_message;
};

} // namespace lumetra
