#include "Ed25519Signature.h"

#include <gcrypt.h>

namespace lumetra {

namespace {

struct Sexp {
    gcry_sexp_t value = nullptr;
    Sexp() = default;
    ~Sexp() { gcry_sexp_release(value); }
    Q_DISABLE_COPY_MOVE(Sexp)
};

bool libraryReady() {
    // The version check is what initialises the library; no secure memory is needed to verify.
    static const bool ready = [] {
        if (gcry_check_version(GCRYPT_VERSION) == nullptr) {
            return false;
        }
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    return ready;
}

int length(QByteArrayView view) {
    return static_cast<int>(view.size());
}

} // namespace

bool Ed25519Signature::verify(QByteArrayView message, QByteArrayView signature,
                              QByteArrayView publicKey) {
    if (publicKey.size() != kKeySize || signature.size() != kSignatureSize || !libraryReady()) {
        return false;
    }
    // %b takes an int length and a pointer, so an empty message is passed as zero bytes.
    static const char empty = 0;
    const char* messageBytes = message.isEmpty() ? &empty : message.data();
    Sexp key;
    Sexp data;
    Sexp sig;
    if (gcry_sexp_build(&key.value, nullptr, "(public-key(ecc(curve Ed25519)(flags eddsa)(q %b)))",
                        length(publicKey), publicKey.data()) != 0 ||
        gcry_sexp_build(&data.value, nullptr, "(data(flags eddsa)(hash-algo sha512)(value %b))",
                        length(message), messageBytes) != 0 ||
        gcry_sexp_build(&sig.value, nullptr, "(sig-val(eddsa(r %b)(s %b)))", 32, signature.data(),
                        32, signature.data() + 32) != 0) {
        return false;
    }
    return gcry_pk_verify(sig.value, data.value, key.value) == 0;
}

} // namespace lumetra
