#include "InhibitorLock.h"

#include <unistd.h>

namespace lumetra {

void InhibitorLock::release() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace lumetra
