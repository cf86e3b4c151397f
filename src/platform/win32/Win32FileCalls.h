#pragma once

#include <cstddef>
#include <cstdint>

namespace lumetra::win32 {

// The file calls of the local store over Win32, shaped like their POSIX namesakes: paths in
// UTF-8, open files as small numbers (this table's own, not C runtime descriptors), 64-bit
// offsets, and -1 with errno on failure. Every file is opened sharing read, write and delete,
// so that, as on POSIX, a file can be renamed over or deleted while it is open. Thread-safe;
// reads and writes at an offset on one file may run side by side.
class Win32FileCalls final {
public:
    struct OpenMode {
        bool read = false;
        bool write = false;
        bool create = false;
        bool exclusive = false; // with create: fail with EEXIST when the file is there
        bool truncate = false;
        bool directory = false; // only a folder opens, read-only
    };
    enum class Lock { Shared, Exclusive, Release };
    struct Status {
        std::int64_t size = 0;
        // Together they tell whether two names lead to one file.
        std::uint64_t volume = 0;
        std::uint64_t fileIndex = 0;
    };

    static int open(const char* path, const OpenMode& mode);
    static int close(int fd);
    // A read past the end is short; at or after the end it reads 0 bytes.
    static std::int64_t pread(int fd, void* buffer, std::size_t count, std::int64_t offset);
    static std::int64_t pwrite(int fd, const void* buffer, std::size_t count, std::int64_t offset);
    // Data and metadata alike: Windows flushes both or neither.
    static int fsync(int fd);
    static int ftruncate(int fd, std::int64_t length);
    static int fstat(int fd, Status& status);
    static int stat(const char* path, Status& status);
    // Locks the whole file; when another open file holds a conflicting lock, fails with
    // EWOULDBLOCK unless `wait`. Changing the kind of lock releases the old one first, as
    // flock may. Windows locks are mandatory: lock only files that nobody reads or writes.
    static int flock(int fd, Lock lock, bool wait);
    // Replaces an existing file, also one that is open (shared for deletion, as these calls
    // open every file). Atomic where Windows has a POSIX-style rename; elsewhere the open file
    // is first moved aside, see the source.
    static int rename(const char* from, const char* to);
    static int unlink(const char* path);
    static int mkdir(const char* path);
    // Windows has no mode bits: these only check that the file is there. The store's folder
    // under the user's profile is private to the user already.
    static int fchmod(int fd);
    static int chmod(const char* path);
    // The first `size` bytes of a file opened for reading, mapped read-only; null and errno
    // on failure. `size` must be more than 0 and no more than the file holds.
    static const char* map(int fd, std::int64_t size);
    static int unmap(const char* view);
};

} // namespace lumetra::win32
