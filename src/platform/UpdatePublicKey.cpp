#include "UpdatePublicKey.h"

#include "UpdateSigningKey.h"

namespace lumetra {

QByteArray UpdatePublicKey::builtIn() {
    const auto key = QByteArray::fromBase64Encoding(QByteArrayLiteral(LUMETRA_UPDATE_PUBLIC_KEY),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    return key ? key.decoded : QByteArray();
}

} // namespace lumetra
