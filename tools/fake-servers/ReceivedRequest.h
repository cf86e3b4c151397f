#pragma once

#include "FakeRequest.h"
#include "FakeRole.h"

namespace lumetra::fake {

// One request the fake received and how it answered it.
struct ReceivedRequest {
    FakeRole role = FakeRole::Api;
    FakeRequest request;
    qint64 receivedAtMs = 0; // by the fake's clock
    int status = 0;          // 0: no whole reply was sent (dropped, cut off or hanging)
};

} // namespace lumetra::fake
