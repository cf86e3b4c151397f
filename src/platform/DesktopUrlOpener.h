#pragma once

#include <QUrl>

namespace lumetra {

// Opens a link in the user's browser the way the system does: what the shell lends the screens
// as their openUrl. CMake builds the one backend of the target system.
class DesktopUrlOpener final {
public:
    DesktopUrlOpener() = delete;

    static void open(const QUrl& url);
};

} // namespace lumetra
