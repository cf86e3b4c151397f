#include "platform/LaunchTarget.h"

#include <QCoreApplication>

namespace lumetra {

// The installer puts the agent where only administrators or this user can write; the running
// file is the installed one.
LaunchTarget::Choice LaunchTarget::forThisProcess() {
    return {QCoreApplication::applicationFilePath(), {}};
}

} // namespace lumetra
