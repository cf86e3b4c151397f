#pragma once

#include <QtGlobal>
#include <memory>

namespace lumetra {

// Draws the user's eye to the agent's taskbar button while tracking is stopped.
class TaskbarFlasher {
public:
    TaskbarFlasher() = default;
    virtual ~TaskbarFlasher() = default;
    Q_DISABLE_COPY_MOVE(TaskbarFlasher)

    virtual void flash(bool on) = 0;

    // The flasher of this system; null where the session offers none, and the caller falls
    // back to the toolkit's own alert.
    static std::unique_ptr<TaskbarFlasher> create();
};

} // namespace lumetra
