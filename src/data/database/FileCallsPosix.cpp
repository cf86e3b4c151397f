#include "FileCalls.h"

#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetra {

namespace {

int posixOpenFlags(int flags) {
    int out = 0;
    switch (flags & FileCalls::AccessMask) {
    case FileCalls::ReadOnly:
        out = O_RDONLY;
        break;
    case FileCalls::WriteOnly:
        out = O_WRONLY;
        break;
    default:
        out = O_RDWR;
        break;
    }
    out |= (flags & FileCalls::Create) != 0 ? O_CREAT : 0;
    out |= (flags & FileCalls::Exclusive) != 0 ? O_EXCL : 0;
    out |= (flags & FileCalls::Truncate) != 0 ? O_TRUNC : 0;
    out |= (flags & FileCalls::Directory) != 0 ? O_DIRECTORY : 0;
    out |= (flags & FileCalls::CloseOnExec) != 0 ? O_CLOEXEC : 0;
    return out;
}

int posixLockOperation(int operation) {
    int out = 0;
    out |= (operation & FileCalls::LockShared) != 0 ? LOCK_SH : 0;
    out |= (operation & FileCalls::LockExclusive) != 0 ? LOCK_EX : 0;
    out |= (operation & FileCalls::LockNonBlocking) != 0 ? LOCK_NB : 0;
    out |= (operation & FileCalls::LockRelease) != 0 ? LOCK_UN : 0;
    return out;
}

int statusFrom(int rc, const struct stat& st, FileStatus* status) {
    if (rc == 0) {
        status->size = st.st_size;
        status->device = st.st_dev;
        status->inode = st.st_ino;
    }
    return rc;
}

} // namespace

int FileCalls::open(const char* path, int flags, unsigned mode) {
    return ::open(path, posixOpenFlags(flags), static_cast<mode_t>(mode));
}
int FileCalls::close(int fd) {
    return ::close(fd);
}
qint64 FileCalls::pread(int fd, void* buffer, size_t count, qint64 offset) {
    return ::pread(fd, buffer, count, offset);
}
qint64 FileCalls::pwrite(int fd, const void* buffer, size_t count, qint64 offset) {
    return ::pwrite(fd, buffer, count, offset);
}
int FileCalls::fdatasync(int fd) {
    return ::fdatasync(fd);
}
int FileCalls::fsync(int fd) {
    return ::fsync(fd);
}
int FileCalls::ftruncate(int fd, qint64 length) {
    return ::ftruncate(fd, length);
}
int FileCalls::fstat(int fd, FileStatus* status) {
    struct stat st {};
    return statusFrom(::fstat(fd, &st), st, status);
}
int FileCalls::stat(const char* path, FileStatus* status) {
    struct stat st {};
    return statusFrom(::stat(path, &st), st, status);
}
int FileCalls::fchmod(int fd, unsigned mode) {
    return ::fchmod(fd, static_cast<mode_t>(mode));
}
int FileCalls::flock(int fd, int operation) {
    return ::flock(fd, posixLockOperation(operation));
}
int FileCalls::rename(const char* from, const char* to) {
    return ::rename(from, to);
}
int FileCalls::unlink(const char* path) {
    return ::unlink(path);
}
int FileCalls::mkdir(const char* path, unsigned mode) {
    return ::mkdir(path, static_cast<mode_t>(mode));
}
int FileCalls::chmod(const char* path, unsigned mode) {
    return ::chmod(path, static_cast<mode_t>(mode));
}
const char* FileCalls::map(int fd, qint64 size) {
    void* p = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
    return p == MAP_FAILED ? nullptr : static_cast<const char*>(p);
}
int FileCalls::unmap(const char* data, qint64 size) {
    return ::munmap(const_cast<char*>(data), static_cast<size_t>(size));
}

QByteArray FileCalls::encodeName(const QString& path) {
    return QFile::encodeName(path);
}
QString FileCalls::decodeName(const char* path) {
    return QFile::decodeName(path);
}

FileCalls& FileCalls::system() {
    static FileCalls calls;
    return calls;
}

} // namespace lumetra
