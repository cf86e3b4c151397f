#pragma once

class QUrl;

namespace lumetra {

// Where the updater may go for a download, release notes or a redirect: https to any host,
// plain http only to this machine and only in the builds that talk to the bundled fake
// servers. Addresses carrying a user name or password are refused: the updater sends no
// credential anywhere.
class UpdateUrlPolicy final {
public:
    UpdateUrlPolicy() = delete;

    static bool isAllowed(const QUrl& url, bool loopbackAllowed);
    // With this build's rule for loopback addresses.
    static bool isAllowed(const QUrl& url);
};

} // namespace lumetra
