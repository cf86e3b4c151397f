#pragma once

#include <QByteArray>

namespace lumetra::fake {

// TEST AND DEMO ONLY. The key pair that signs the fake server's updates; the demo build and the
// tests trust its public half. Never give a real build this key.
inline QByteArray demoUpdatePrivateKey() {
    return QByteArray::fromBase64("U4vaknhuTD6jdm3v3xdqfZrD9fN0XETf8AHs8+Db5Iw=");
}
inline QByteArray demoUpdatePublicKey() {
    return QByteArray::fromBase64("r+/jnU7gt74dm9sdLxQoiyQYZ+Uqi9zPLmMMZag3EEc=");
}

// Ed25519 over data with a raw 32-byte private key; empty on failure.
QByteArray signEd25519(const QByteArray& data, const QByteArray& privateKey);

} // namespace lumetra::fake
