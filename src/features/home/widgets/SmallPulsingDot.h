#pragma once

#include "PulsingDot.h"

namespace lumetra {

// The figure cards' dot: 6 × 6 in the given colour, 800 ms each way.
class SmallPulsingDot final : public PulsingDot {
    Q_OBJECT

public:
    explicit SmallPulsingDot(const QColor& color, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(SmallPulsingDot)
};

} // namespace lumetra
