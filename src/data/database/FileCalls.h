#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstddef>

namespace lumetra {

// What stat and fstat tell the store about a file.
struct FileStatus {
    qint64 size = 0;
    // Together they tell whether two names lead to one file.
    quint64 device = 0;
    quint64 inode = 0;
};

// The system calls through which a box reaches its files. Each behaves as the POSIX call of
// its name (-1 and errno on failure, offsets of 64 bits); the store uses these, the power-cut
// test puts a double between the box and the disk that forgets what was never flushed. CMake
// picks the system's backend: the POSIX calls, or the Win32 ones shaped like them.
class FileCalls {
public:
    FileCalls() = default;
    virtual ~FileCalls() = default;
    Q_DISABLE_COPY_MOVE(FileCalls)

    // open's flags, the same on every system; each backend turns them into its own.
    enum OpenFlag : int {
        ReadOnly = 0,
        WriteOnly = 1,
        ReadWrite = 2,
        AccessMask = 3,
        Create = 1 << 2,
        Exclusive = 1 << 3,
        Truncate = 1 << 4,
        Directory = 1 << 5,
        CloseOnExec = 1 << 6,
    };
    // flock's operations.
    enum LockOperation : int {
        LockShared = 1,
        LockExclusive = 2,
        LockNonBlocking = 4,
        LockRelease = 8,
    };

    virtual int open(const char* path, int flags, unsigned mode);
    virtual int close(int fd);
    virtual qint64 pread(int fd, void* buffer, size_t count, qint64 offset);
    virtual qint64 pwrite(int fd, const void* buffer, size_t count, qint64 offset);
    virtual int fdatasync(int fd);
    virtual int fsync(int fd);
    virtual int ftruncate(int fd, qint64 length);
    virtual int fstat(int fd, FileStatus* status);
    virtual int stat(const char* path, FileStatus* status);
    virtual int fchmod(int fd, unsigned mode);
    virtual int flock(int fd, int operation);
    virtual int rename(const char* from, const char* to);
    virtual int unlink(const char* path);
    virtual int mkdir(const char* path, unsigned mode);
    virtual int chmod(const char* path, unsigned mode);
    // The first `size` bytes (more than 0, no more than it holds) of a file open for reading,
    // mapped read-only; null and errno on failure. Given back with unmap.
    virtual const char* map(int fd, qint64 size);
    virtual int unmap(const char* data, qint64 size);

    // A path as these calls take it, and back: the system's encoding of file names.
    static QByteArray encodeName(const QString& path);
    static QString decodeName(const char* path);

    // The real calls; shared by every box that is given no other.
    static FileCalls& system();
};

} // namespace lumetra
