#pragma once

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

namespace lumetra {

// A long-lived component as the shutdown sequence sees it.
struct ShutdownHook {
    QString name;
    std::function<bool()> isBusy;
    std::function<QCoro::Task<void>()> stop;
};

} // namespace lumetra
