#include "IdleTimeReaderWin32.h"

#include <stdexcept>

namespace lumetra {

std::unique_ptr<IdleTimeReader> IdleTimeReader::create() {
    return std::make_unique<IdleTimeReaderWin32>();
}

QCoro::Task<void> IdleTimeReaderWin32::initialise() {
    win32::Win32IdleTime reader;
    // One reading up front, so a session without input stamps fails here and not at a poll.
    reader.read();
    m_reader.emplace(reader);
    co_return;
}

QCoro::Task<qint64> IdleTimeReaderWin32::idleMilliseconds() {
    if (!m_reader) {
        throw std::logic_error("the Windows idle-time reader is not initialised");
    }
    co_return m_reader->read();
}

} // namespace lumetra
