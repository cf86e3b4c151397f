#pragma once

#include "Win32IdleTime.h"
#include "platform/IdleTimeReader.h"

#include <optional>

namespace lumetra {

// The idle time of the Windows session, from GetLastInputInfo.
class IdleTimeReaderWin32 final : public IdleTimeReader {
public:
    IdleTimeReaderWin32() = default;

    QCoro::Task<void> initialise() override;
    QCoro::Task<qint64> idleMilliseconds() override;

private:
    std::optional<win32::Win32IdleTime> m_reader;
};

} // namespace lumetra
