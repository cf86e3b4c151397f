#pragma once

#include <QByteArray>

namespace lumetra {

// The Ed25519 key this build trusts for updates, as the build was configured.
class UpdatePublicKey final {
public:
    UpdatePublicKey() = delete;

    // The raw 32 bytes; empty in a build that names no key, which then accepts no update.
    static QByteArray builtIn();
};

} // namespace lumetra
