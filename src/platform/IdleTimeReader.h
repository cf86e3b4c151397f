#pragma once

#include <QtGlobal>
#include <memory>
#include <qcoro/qcorotask.h>

namespace lumetra {

// Time since the user's last keyboard or mouse input in this desktop session.
class IdleTimeReader {
public:
    IdleTimeReader() = default;
    virtual ~IdleTimeReader() = default;
    Q_DISABLE_COPY_MOVE(IdleTimeReader)

    // Raises when no source of idle time answers, with a reason a user can read.
    virtual QCoro::Task<void> initialise() = 0;
    // Milliseconds since the last input; never negative (a wrapped counter reads as 0).
    virtual QCoro::Task<qint64> idleMilliseconds() = 0;

    // The reader of this operating system, from the backend that CMake builds. Nothing is
    // asked before initialise().
    static std::unique_ptr<IdleTimeReader> create();
};

} // namespace lumetra
