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

private:
    QString m_message;
};

} // namespace lumetra
