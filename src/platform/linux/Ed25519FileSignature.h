#pragma once

#include <QByteArray>
#include <QString>

namespace lumetra {

// Checks an Ed25519 signature (base64, as the feed carries it) over a whole file against a raw
// 32-byte public key. Throws std::runtime_error saying what is wrong.
class Ed25519FileSignature final {
public:
    Ed25519FileSignature() = delete;

    static void verify(const QString& path, const QString& signatureBase64,
                       const QByteArray& publicKey);
};

} // namespace lumetra
