#pragma once

#include "UrlOpener.h"

namespace lumetra {

// Hands the address to the shell's "open" verb, which starts the user's browser with it as
// one argument. No command interpreter sees it, so "&", "^" and "|" in a query stay text.
class ShellUrlOpener final : public UrlOpener {
public:
    ShellUrlOpener() = default;

    // Only http and https addresses: anything else the shell would open as a file or run.
    bool open(const std::string& url) override;

    static bool isWebAddress(const std::string& url);
};

} // namespace lumetra
