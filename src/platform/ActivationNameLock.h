#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

namespace lumetra {

// Keeps the activation channel's name to one start of the agent at a time. The system lets go
// of it when the holder's process ends, however it ends, so an agent that crashed never keeps
// the next start from listening.
class ActivationNameLock {
public:
    enum class Result { Taken, HeldByAnother, Failed };

    ActivationNameLock() = default;
    virtual ~ActivationNameLock() = default;
    Q_DISABLE_COPY_MOVE(ActivationNameLock)

    // `name` from ActivationChannel::nameForStore. Held until the lock is destroyed; a second
    // call fails.
    virtual Result take(const QString& name) = 0;

    // The backend of this system, which CMake chooses.
    static std::unique_ptr<ActivationNameLock> create();
};

} // namespace lumetra
