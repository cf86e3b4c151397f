#include "ShellUrlOpener.h"

#include "WideText.h"

#include <algorithm>
#include <cctype>
#include <windows.h>
// The headers below build on windows.h.
#include <shellapi.h>

namespace lumetra {

std::unique_ptr<UrlOpener> UrlOpener::create() {
    return std::make_unique<ShellUrlOpener>();
}

bool ShellUrlOpener::isWebAddress(const std::string& url) {
    std::string scheme = url.substr(0, url.find(':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool web = scheme == "http" || scheme == "https";
    const bool hasHost =
        url.compare(scheme.size(), 3, "://") == 0 && url.size() > scheme.size() + 3;
    const bool printable = std::none_of(url.begin(), url.end(), [](unsigned char c) {
        return c < 0x20 || c == 0x7F || c == ' ' || c == '"';
    });
    return web && hasHost && printable;
}

bool ShellUrlOpener::open(const std::string& url) {
    try {
        if (!isWebAddress(url)) {
            return false;
        }
        const std::wstring wide = win32::WideText::fromUtf8(url);
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof info;
        // No error dialogs of the shell's own, and done before the call returns.
        info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
        info.lpVerb = L"open";
        info.lpFile = wide.c_str();
        info.nShow = SW_SHOWNORMAL;
        return ShellExecuteExW(&info) != FALSE;
    } catch (...) {
        return false;
    }
}

} // namespace lumetra
