#include "FlockActivationNameLock.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace lumetra {

std::unique_ptr<ActivationNameLock> ActivationNameLock::create() {
    return std::make_unique<FlockActivationNameLock>();
}

FlockActivationNameLock::~FlockActivationNameLock() {
    if (m_fd >= 0) {
        // The lock file stays: deleting it would let a start that opened it meanwhile lock a
        // file nobody else sees. The runtime folder is emptied at log-out.
        ::close(m_fd);
    }
}

ActivationNameLock::Result FlockActivationNameLock::take(const QString& name) {
    if (name.isEmpty() || m_fd >= 0) {
        return Result::Failed;
    }
    const QByteArray lockPath = QFile::encodeName(name + QStringLiteral(".lock"));
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? Result::HeldByAnother : Result::Failed;
    }
    m_fd = fd;
    return Result::Taken;
}

} // namespace lumetra
