#include "UpdateStatement.h"

#include "platform/Ed25519Signature.h"

#include <QCryptographicHash>
#include <QFile>
#include <stdexcept>

namespace lumetra {

namespace {

[[noreturn]] void fail(const QString& reason) {
    throw std::runtime_error(reason.toStdString());
}

} // namespace

QByteArray UpdateStatement::text(const QString& version, qint64 length,
                                 const QByteArray& sha256Hex) {
    return QByteArrayLiteral("lumetra-update\nversion=") + version.toUtf8() +
           QByteArrayLiteral("\nlength=") + QByteArray::number(length) +
           QByteArrayLiteral("\nsha256=") + sha256Hex + QByteArrayLiteral("\n");
}

UpdateStatement::FileDigest UpdateStatement::digest(const QString& path) {
    FileDigest result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return result;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        result.error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return result;
    }
    result.length = file.size();
    result.sha256Hex = hash.result().toHex();
    return result;
}

void UpdateStatement::verify(const QString& version, const FileDigest& file,
                             std::optional<qint64> declaredLength, const QString& signatureBase64,
                             const QByteArray& publicKey) {
    if (!file.error.isEmpty()) {
        fail(file.error);
    }
    if (publicKey.size() != Ed25519Signature::kKeySize) {
        fail(QStringLiteral("no update signing key is built into this agent"));
    }
    if (declaredLength && *declaredLength != file.length) {
        fail(QStringLiteral("the download is %1 bytes, not the %2 the update feed names")
                 .arg(file.length)
                 .arg(*declaredLength));
    }
    // The parser refuses such versions already; a line break would let one statement read
    // as another.
    if (version.contains(QLatin1Char('\n')) || version.contains(QLatin1Char('\r'))) {
        fail(QStringLiteral("the update's version holds a line break"));
    }
    if (signatureBase64.trimmed().isEmpty()) {
        fail(QStringLiteral("the update carries no signature of its version"));
    }
    const auto decoded = QByteArray::fromBase64Encoding(signatureBase64.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != Ed25519Signature::kSignatureSize) {
        fail(QStringLiteral("the signature of the update's version is malformed"));
    }
    if (!Ed25519Signature::verify(text(version, file.length, file.sha256Hex), decoded.decoded,
                                  publicKey)) {
        fail(QStringLiteral("the update is not signed as version %1 of %2 bytes")
                 .arg(version)
                 .arg(file.length));
    }
}

} // namespace lumetra
