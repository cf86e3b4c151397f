#include "Ed25519FileSignature.h"

#include <QFile>
#include <memory>
#include <openssl/evp.h>
#include <stdexcept>

namespace lumetra {

namespace {

constexpr qsizetype kKeySize = 32;
constexpr qsizetype kSignatureSize = 64;

[[noreturn]] void fail(const QString& reason) {
    throw std::runtime_error(reason.toStdString());
}

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

} // namespace

void Ed25519FileSignature::verify(const QString& path, const QString& signatureBase64,
                                  const QByteArray& publicKey) {
    if (publicKey.size() != kKeySize) {
        fail(QStringLiteral("no update signing key is built into this agent"));
    }
    if (signatureBase64.trimmed().isEmpty()) {
        fail(QStringLiteral("the update carries no signature"));
    }
    const auto decoded = QByteArray::fromBase64Encoding(signatureBase64.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kSignatureSize) {
        fail(QStringLiteral("the update's signature is malformed"));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    }
    // Ed25519 signs the message in one piece: map the file instead of copying it.
    const qint64 size = file.size();
    const uchar* data = size > 0 ? file.map(0, size) : nullptr;
    if (size > 0 && !data) {
        fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    }
    static const unsigned char empty = 0;
    const std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.constData()),
        std::size_t(publicKey.size())));
    const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!key || !context ||
        EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        fail(QStringLiteral("the signature check could not be set up"));
    }
    const int result = EVP_DigestVerify(
        context.get(), reinterpret_cast<const unsigned char*>(decoded.decoded.constData()),
        std::size_t(decoded.decoded.size()), data ? data : &empty, std::size_t(size));
    if (result != 1) {
        fail(QStringLiteral("the update's signature does not match"));
    }
}

} // namespace lumetra
