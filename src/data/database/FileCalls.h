#pragma once

#include <QtGlobal>
#include <sys/stat.h>
#include <sys/types.h>

namespace lumetra {

// The system calls through which a box reaches its files. Each behaves as the POSIX call of
// its name (-1 and errno on failure); the store uses these, the power-cut test puts a double
// between the box and the disk that forgets what was never flushed.
class FileCalls {
public:
    FileCalls() = default;
    virtual ~FileCalls() = default;
    Q_DISABLE_COPY_MOVE(FileCalls)

    virtual int open(const char* path, int flags, mode_t mode);
    virtual int close(int fd);
    virtual ssize_t pread(int fd, void* buffer, size_t count, off_t offset);
    virtual ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset);
    virtual int fdatasync(int fd);
    virtual int fsync(int fd);
    virtual int ftruncate(int fd, off_t length);
    virtual int fstat(int fd, struct stat* st);
    virtual int stat(const char* path, struct stat* st);
    virtual int fchmod(int fd, mode_t mode);
    virtual int flock(int fd, int operation);
    virtual int rename(const char* from, const char* to);
    virtual int unlink(const char* path);
    virtual int mkdir(const char* path, mode_t mode);
    virtual int chmod(const char* path, mode_t mode);

    // The real calls; shared by every box that is given no other.
    static FileCalls& system();
};

} // namespace lumetra
