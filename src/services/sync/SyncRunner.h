#pragma once

#include <QtGlobal>
#include <qcoro/qcorotask.h>

namespace lumetra {

// What the tracking controller and the updater need of the background synchroniser.
class SyncRunner {
public:
    SyncRunner() = default;
    virtual ~SyncRunner() = default;
    Q_DISABLE_COPY_MOVE(SyncRunner)

    // Starts the periodic runs; the first one runs at once.
    virtual void start() = 0;
    // One complete run that starts after any run in progress; never raises.
    virtual QCoro::Task<void> syncNow() = 0;
};

} // namespace lumetra
