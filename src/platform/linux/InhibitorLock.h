#pragma once

#include <QtGlobal>

namespace lumetra {

// A delay lock taken from the login manager: it holds while this file descriptor is open.
class InhibitorLock final {
public:
    explicit InhibitorLock(int fd)
        : m_fd(fd) {}
    ~InhibitorLock() { release(); }
    Q_DISABLE_COPY_MOVE(InhibitorLock)

    bool isHeld() const { return m_fd >= 0; }
    void release();

private:
    int m_fd;
};

} // namespace lumetra
