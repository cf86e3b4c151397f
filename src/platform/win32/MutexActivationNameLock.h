#pragma once

#include "Win32NameLock.h"
#include "platform/ActivationNameLock.h"

namespace lumetra {

// The channel's name held as a mutex of this session: a pipe leaves nothing behind, so only
// the holding matters.
class MutexActivationNameLock final : public ActivationNameLock {
public:
    MutexActivationNameLock() = default;

    Result take(const QString& name) override;

private:
    win32::Win32NameLock m_lock;
};

} // namespace lumetra
