#pragma once

#include <QString>

class QUrl;

namespace lumetra {

// Plain http is only ever allowed to this machine, and only in the builds that talk to the
// bundled fake servers (the demo and the builds that carry the test suite).
class LoopbackAddress final {
public:
    LoopbackAddress() = delete;

    // 127.0.0.0/8 or ::1 written as a literal address; a name could be made to resolve anywhere.
    static bool isLiteral(const QString& host);
    // True in the demo build and in builds made with the test suite.
    static bool isAllowedInThisBuild();
    // An http or https address whose host is a loopback literal.
    static bool isLoopbackUrl(const QUrl& url);
};

} // namespace lumetra
