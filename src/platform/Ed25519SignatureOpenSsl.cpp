#include "Ed25519Signature.h"

#include <memory>
#include <openssl/evp.h>

namespace lumetra {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

const unsigned char* bytes(QByteArrayView view) {
    static const unsigned char empty = 0;
    return view.isEmpty() ? &empty : reinterpret_cast<const unsigned char*>(view.data());
}

} // namespace

bool Ed25519Signature::verify(QByteArrayView message, QByteArrayView signature,
                              QByteArrayView publicKey) {
    if (publicKey.size() != kKeySize || signature.size() != kSignatureSize) {
        return false;
    }
    const std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, bytes(publicKey), std::size_t(publicKey.size())));
    const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!key || !context ||
        EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return false;
    }
    return EVP_DigestVerify(context.get(), bytes(signature), std::size_t(signature.size()),
                            bytes(message), std::size_t(message.size())) == 1;
}

} // namespace lumetra
