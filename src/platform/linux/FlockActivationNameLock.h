#pragma once

#include "platform/ActivationNameLock.h"

namespace lumetra {

// A lock file beside the socket, held with flock: a socket left behind by a crashed agent can
// then be removed safely by whoever holds the lock.
class FlockActivationNameLock final : public ActivationNameLock {
public:
    FlockActivationNameLock() = default;
    ~FlockActivationNameLock() override;

    Result take(const QString& name) override;

private:
    int m_fd = -1;
};

} // namespace lumetra
