#pragma once

#include <QString>

namespace lumetra {

// Where a later start of the agent finds the running one: a local socket name (a socket file
// on Linux, a named pipe on Windows). The backend of the target system chooses it.
class ActivationChannel final {
public:
    ActivationChannel() = delete;

    // The same for every start of this user on this store folder, different for any other
    // user or folder, and out of other local users' reach. Empty when the user has no place
    // for one.
    static QString nameForStore(const QString& storeFolder);
};

} // namespace lumetra
