#pragma once

#include <QtGlobal>

namespace lumetra {

// Draws the user's eye to the agent's taskbar button while tracking is stopped.
class TaskbarFlasher {
public:
    TaskbarFlasher() = default;
    virtual ~TaskbarFlasher() = default;
    Q_DISABLE_COPY_MOVE(TaskbarFlasher)

    virtual void flash(bool on) = 0;
};

} // namespace lumetra
