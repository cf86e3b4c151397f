#pragma once

#include "NetworkConnectivity.h"

namespace lumetra {

// Asks Qt's network information backend; without one, reports connected and lets the
// caller's own request succeed or fail.
class QtNetworkConnectivity final : public NetworkConnectivity {
public:
    QtNetworkConnectivity() = default;
    bool isConnected() override;
};

} // namespace lumetra
