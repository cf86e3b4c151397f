// The update check's Ed25519 verifier as the Windows build links it (libgcrypt), against the
// published test vectors and the tamperings the Linux build's tests also refuse.
#include "platform/Ed25519Signature.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace {

using lumetra::Ed25519Signature;

struct Vector {
    const char* publicKey;
    const char* message;
    const char* signature;
};

// The first two vectors of the Ed25519 definition: an empty message and a one-byte one.
const Vector kVectors[] = {
    {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
     "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
    {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
     "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
};

QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text));
}

class Ed25519SignatureTest : public testing::TestWithParam<Vector> {};

TEST_P(Ed25519SignatureTest, AcceptsTheSignedMessageOnly) {
    const QByteArray key = hex(GetParam().publicKey);
    const QByteArray message = hex(GetParam().message);
    const QByteArray signature = hex(GetParam().signature);
    EXPECT_TRUE(Ed25519Signature::verify(message, signature, key));

    QByteArray otherMessage = message;
    otherMessage.append('\0');
    EXPECT_FALSE(Ed25519Signature::verify(otherMessage, signature, key));

    for (const qsizetype at : {qsizetype(0), qsizetype(31), qsizetype(32), qsizetype(63)}) {
        QByteArray flipped = signature;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x01);
        EXPECT_FALSE(Ed25519Signature::verify(message, flipped, key)) << "byte " << at;
    }
    QByteArray otherKey = key;
    otherKey[5] = static_cast<char>(otherKey[5] ^ 0x40);
    EXPECT_FALSE(Ed25519Signature::verify(message, signature, otherKey));

    EXPECT_FALSE(Ed25519Signature::verify(message, signature.left(63), key));
    EXPECT_FALSE(Ed25519Signature::verify(message, signature + '\0', key));
    EXPECT_FALSE(Ed25519Signature::verify(message, signature, key.left(31)));
    EXPECT_FALSE(Ed25519Signature::verify(message, signature, QByteArray()));
}

INSTANTIATE_TEST_SUITE_P(Vectors, Ed25519SignatureTest, testing::ValuesIn(kVectors));

TEST(Ed25519SignatureCrossTest, SignatureOfOneVectorFailsUnderTheOther) {
    EXPECT_FALSE(Ed25519Signature::verify(hex(kVectors[1].message), hex(kVectors[1].signature),
                                          hex(kVectors[0].publicKey)));
}

} // namespace
