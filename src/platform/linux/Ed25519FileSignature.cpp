#include "Ed25519FileSignature.h"

#include "platform/Ed25519Signature.h"

#include <QFile>
#include <stdexcept>

namespace lumetra {

namespace {

[[noreturn]] void fail(const QString& reason) {
    throw std::runtime_error(reason.toStdString());
}

} // namespace

void Ed25519FileSignature::verify(const QString& path, const QString& signatureBase64,
                                  const QByteArray& publicKey) {
    if (publicKey.size() != Ed25519Signature::kKeySize) {
        fail(QStringLiteral("no update signing key is built into this agent"));
    }
    if (signatureBase64.trimmed().isEmpty()) {
        fail(QStringLiteral("the update carries no signature"));
    }
    const auto decoded = QByteArray::fromBase64Encoding(signatureBase64.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != Ed25519Signature::kSignatureSize) {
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
    const QByteArrayView message(reinterpret_cast<const char*>(data), data ? size : 0);
    if (!Ed25519Signature::verify(message, decoded.decoded, publicKey)) {
        fail(QStringLiteral("the update's signature does not match"));
    }
}

} // namespace lumetra
