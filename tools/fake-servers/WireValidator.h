#pragma once

#include "FakeRequest.h"
#include "FakeRole.h"

#include <QString>

namespace lumetra::fake {

// Holds every body the agent sends against the exact field lists of the wire records:
// required and optional keys, no others, and the JSON type and format of each value.
class WireValidator final {
public:
    // What is wrong with the request, several faults joined by "; "; empty when it is well
    // formed or is not a request whose body or query this fake checks.
    static QString check(FakeRole role, const FakeRequest& request);
};

} // namespace lumetra::fake
