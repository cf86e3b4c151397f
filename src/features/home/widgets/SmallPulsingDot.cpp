#include "SmallPulsingDot.h"

namespace lumetra {

SmallPulsingDot::SmallPulsingDot(const QColor& color, QWidget* parent)
    : PulsingDot(color, 6, 800, parent) {}

} // namespace lumetra
