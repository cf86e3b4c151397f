#pragma once

#include "ProgramFileCheck.h"
#include "platform/LaunchTarget.h"

namespace lumetra {

// Linux: an AppImage runs from a mount that disappears at exit, so the AppImage file itself
// (APPIMAGE) is named when it passes the update installer's checks; otherwise the executable.
// Either only when ProgramFileCheck finds it out of other users' reach.
class LinuxLaunchTarget final {
public:
    LinuxLaunchTarget() = delete;

    static LaunchTarget::Choice choose(const QString& executablePath, const QString& appImagePath,
                                       const ProgramFileCheck::Context& context);
};

} // namespace lumetra
