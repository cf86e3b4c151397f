#pragma once

#include <QtGlobal>

namespace lumetra {

// Whether any network connection is up; may throw when the platform cannot be asked.
class NetworkConnectivity {
public:
    NetworkConnectivity() = default;
    virtual ~NetworkConnectivity() = default;
    Q_DISABLE_COPY_MOVE(NetworkConnectivity)

    virtual bool isConnected() = 0;
};

} // namespace lumetra
