#pragma once

#include <QString>

namespace lumetra {

// Which file launch at log-on starts: the program as the user installed it, never a name that
// vanishes when the agent exits or that another user could take over. The backend of the
// target system decides.
class LaunchTarget final {
public:
    struct Choice {
        QString path;    // empty: nothing may be registered
        QString refusal; // why not, when path is empty
    };

    LaunchTarget() = delete;

    static Choice forThisProcess();
};

} // namespace lumetra
