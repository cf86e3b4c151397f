#pragma once

#include <QByteArray>

namespace lumetra {

// One grab of the whole desktop: width × height pixels, 4 bytes each in B, G, R, A order (the
// fourth byte is whatever the display left there), top row first, no row padding.
struct ScreenFrame {
    int width = 0;
    int height = 0;
    QByteArray raw;
};

} // namespace lumetra
