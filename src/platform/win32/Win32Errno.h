#pragma once

#include <cstdint>

namespace lumetra::win32 {

// The errno value for a Win32 error code, for calls shaped like POSIX ones.
class Win32Errno final {
public:
    // The values the store tells apart (ENOENT, EEXIST, EWOULDBLOCK, ENOSPC, …) exactly, the
    // nearest one for the rest, and EIO for what has none.
    static int fromError(std::uint32_t error);
};

} // namespace lumetra::win32
