#pragma once

#include <QByteArrayView>

namespace lumetra {

// One Ed25519 check: a raw 64-byte signature over a message, against a raw 32-byte public key.
class Ed25519Signature final {
public:
    Ed25519Signature() = delete;

    static constexpr qsizetype kKeySize = 32;
    static constexpr qsizetype kSignatureSize = 64;

    // False for a wrong signature, a key or signature of the wrong size, or a check that could
    // not be set up.
    static bool verify(QByteArrayView message, QByteArrayView signature, QByteArrayView publicKey);
};

} // namespace lumetra
