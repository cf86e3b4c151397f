#pragma once

#include <QString>

namespace lumetra::fake {

// What FakeServers found out about a request before handing it to its role.
struct RequestContext {
    QString violation;          // what is wrong with its body; empty when well formed
    bool omitSessionId = false; // a create-session reply leaves out the id
};

} // namespace lumetra::fake
