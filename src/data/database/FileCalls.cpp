#include "FileCalls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace lumetra {

int FileCalls::open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}
int FileCalls::close(int fd) {
    return ::close(fd);
}
ssize_t FileCalls::pread(int fd, void* buffer, size_t count, off_t offset) {
    return ::pread(fd, buffer, count, offset);
}
ssize_t FileCalls::pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    return ::pwrite(fd, buffer, count, offset);
}
int FileCalls::fdatasync(int fd) {
    return ::fdatasync(fd);
}
int FileCalls::fsync(int fd) {
    return ::fsync(fd);
}
int FileCalls::ftruncate(int fd, off_t length) {
    return ::ftruncate(fd, length);
}
int FileCalls::fstat(int fd, struct stat* st) {
    return ::fstat(fd, st);
}
int FileCalls::stat(const char* path, struct stat* st) {
    return ::stat(path, st);
}
int FileCalls::fchmod(int fd, mode_t mode) {
    return ::fchmod(fd, mode);
}
int FileCalls::flock(int fd, int operation) {
    return ::flock(fd, operation);
}
int FileCalls::rename(const char* from, const char* to) {
    return ::rename(from, to);
}
int FileCalls::unlink(const char* path) {
    return ::unlink(path);
}
int FileCalls::mkdir(const char* path, mode_t mode) {
    return ::mkdir(path, mode);
}
int FileCalls::chmod(const char* path, mode_t mode) {
    return ::chmod(path, mode);
}

FileCalls& FileCalls::system() {
    static FileCalls calls;
    return calls;
}

} // namespace lumetra
