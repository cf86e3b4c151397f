#pragma once

#include <memory>
#include <string>

namespace lumetra {

// Opens a web address in the user's browser. Plain C++ so the Windows backend needs nothing
// but windows.h.
class UrlOpener {
public:
    UrlOpener() = default;
    virtual ~UrlOpener() = default;
    UrlOpener(const UrlOpener&) = delete;
    UrlOpener& operator=(const UrlOpener&) = delete;

    // `url` is UTF-8 text. False when it was not handed to a browser; never throws.
    virtual bool open(const std::string& url) = 0;

    // The opener of this operating system; defined by the backend that CMake builds.
    static std::unique_ptr<UrlOpener> create();
};

} // namespace lumetra
