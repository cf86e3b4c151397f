#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace lumetra {

// What the publisher signs for each release, so that a file cannot be offered as another
// version or a different length than it was signed for. The canonical text is
//   lumetra-update\nversion=<version>\nlength=<bytes>\nsha256=<lower-case hex>\n
// in UTF-8, signed with the update key (Ed25519); the feed carries the signature, base64, as
// the enclosure's lumetra:updateSignature.
class UpdateStatement final {
public:
    struct FileDigest {
        qint64 length = 0;
        QByteArray sha256Hex;
        QString error; // set when the file could not be read
    };

    UpdateStatement() = delete;

    static QByteArray text(const QString& version, qint64 length, const QByteArray& sha256Hex);
    // Reads the whole file; CPU work for a worker thread.
    static FileDigest digest(const QString& path);
    // Throws std::runtime_error saying what does not hold. declaredLength is the feed's length
    // attribute, when it has one.
    static void verify(const QString& version, const FileDigest& file,
                       std::optional<qint64> declaredLength, const QString& signatureBase64,
                       const QByteArray& publicKey);
};

} // namespace lumetra
