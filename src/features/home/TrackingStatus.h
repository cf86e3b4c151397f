#pragma once

#include <QString>

namespace lumetra {

// stopped: no session open; the others: a WORK, BREAK or IDLE session is open.
enum class TrackingStatus { stopped, running, onBreak, idle };

QString trackingStatusName(TrackingStatus status);

inline bool isTracking(TrackingStatus status) {
    return status != TrackingStatus::stopped;
}

} // namespace lumetra
