#pragma once

#include "core/Clock.h"

namespace lumetra::RetentionPolicy {

// Records the server already holds are kept this long after their creation.
inline constexpr qint64 kRetentionMs = 3888000LL * 1000; // 45 days

inline qint64 cutoffMs(const Clock& clock) {
    return clock.nowMs() - kRetentionMs;
}

} // namespace lumetra::RetentionPolicy
