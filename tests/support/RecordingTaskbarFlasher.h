#pragma once

#include "platform/TaskbarFlasher.h"

#include <QList>

namespace lumetra::test {

// Remembers every flash request in order.
class RecordingTaskbarFlasher final : public TaskbarFlasher {
public:
    QList<bool> flashes;
    void flash(bool on) override { flashes << on; }
};

} // namespace lumetra::test
