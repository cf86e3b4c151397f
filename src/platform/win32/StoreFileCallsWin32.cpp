#include "Win32FileCalls.h"
#include "data/database/FileCalls.h"

#include <cerrno>

namespace lumetra {

namespace {

using win32::Win32FileCalls;

Win32FileCalls::OpenMode openMode(int flags) {
    Win32FileCalls::OpenMode mode;
    const int access = flags & FileCalls::AccessMask;
    mode.read = access != FileCalls::WriteOnly;
    mode.write = access != FileCalls::ReadOnly;
    mode.create = (flags & FileCalls::Create) != 0;
    mode.exclusive = (flags & FileCalls::Exclusive) != 0;
    mode.truncate = (flags & FileCalls::Truncate) != 0;
    mode.directory = (flags & FileCalls::Directory) != 0;
    // CloseOnExec needs nothing: no handle of these calls is ever inherited.
    return mode;
}

int statusFrom(int rc, const Win32FileCalls::Status& st, FileStatus* status) {
    if (rc == 0) {
        status->size = st.size;
        status->device = st.volume;
        status->inode = st.fileIndex;
    }
    return rc;
}

} // namespace

int FileCalls::open(const char* path, int flags, unsigned) {
    // The mode is not needed: see chmod.
    return Win32FileCalls::open(path, openMode(flags));
}
int FileCalls::close(int fd) {
    return Win32FileCalls::close(fd);
}
qint64 FileCalls::pread(int fd, void* buffer, size_t count, qint64 offset) {
    return Win32FileCalls::pread(fd, buffer, count, offset);
}
qint64 FileCalls::pwrite(int fd, const void* buffer, size_t count, qint64 offset) {
    return Win32FileCalls::pwrite(fd, buffer, count, offset);
}
int FileCalls::fdatasync(int fd) {
    return Win32FileCalls::fsync(fd);
}
int FileCalls::fsync(int fd) {
    return Win32FileCalls::fsync(fd);
}
int FileCalls::ftruncate(int fd, qint64 length) {
    return Win32FileCalls::ftruncate(fd, length);
}
int FileCalls::fstat(int fd, FileStatus* status) {
    Win32FileCalls::Status st;
    return statusFrom(Win32FileCalls::fstat(fd, st), st, status);
}
int FileCalls::stat(const char* path, FileStatus* status) {
    Win32FileCalls::Status st;
    return statusFrom(Win32FileCalls::stat(path, st), st, status);
}
int FileCalls::fchmod(int fd, unsigned) {
    // Windows files have no mode bits, and the store's folder in the user's profile is
    // private to the user already: nothing to change, as long as the file is open.
    return Win32FileCalls::fchmod(fd);
}
int FileCalls::flock(int fd, int operation) {
    const bool wait = (operation & LockNonBlocking) == 0;
    switch (operation & ~LockNonBlocking) {
    case LockShared:
        return Win32FileCalls::flock(fd, Win32FileCalls::Lock::Shared, wait);
    case LockExclusive:
        return Win32FileCalls::flock(fd, Win32FileCalls::Lock::Exclusive, wait);
    case LockRelease:
        return Win32FileCalls::flock(fd, Win32FileCalls::Lock::Release, wait);
    default:
        errno = EINVAL;
        return -1;
    }
}
int FileCalls::rename(const char* from, const char* to) {
    return Win32FileCalls::rename(from, to);
}
int FileCalls::unlink(const char* path) {
    return Win32FileCalls::unlink(path);
}
int FileCalls::mkdir(const char* path, unsigned) {
    return Win32FileCalls::mkdir(path);
}
int FileCalls::chmod(const char* path, unsigned) {
    // As fchmod: only whether it is there.
    return Win32FileCalls::chmod(path);
}
const char* FileCalls::map(int fd, qint64 size) {
    return Win32FileCalls::map(fd, size);
}
int FileCalls::unmap(const char* data, qint64) {
    return Win32FileCalls::unmap(data);
}

// The Win32 calls take UTF-8; the local 8-bit encoding would lose what the ANSI code page
// cannot spell, such as many user names.
QByteArray FileCalls::encodeName(const QString& path) {
    return path.toUtf8();
}
QString FileCalls::decodeName(const char* path) {
    return QString::fromUtf8(path);
}

FileCalls& FileCalls::system() {
    static FileCalls calls;
    return calls;
}

} // namespace lumetra
