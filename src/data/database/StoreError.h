#pragma once

#include <QString>
#include <stdexcept>

namespace lumetra {

// The one failure type of the local store.
class StoreError final : public std::runtime_error {
public:
    enum class Kind {
        Io,             // a file could not be created, read, written or flushed
        Locked,         // another process holds the box's lock file
        Corrupt,        // an accepted frame whose value cannot be decoded
        Usage,          // a programming error: closed box, unknown codec, record in two places
        NotInitialized, // a store field read before initialize
        AlreadyInitialized,
    };

    StoreError(Kind kind, const QString& message)
        : std::runtime_error(message.toStdString())
        , m_kind(kind)
        , m_message(message) {}

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }

private:
    Kind m_kind;
    QString m_message;
};

} // namespace lumetra
