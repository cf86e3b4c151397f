#pragma once

#include <QColor>

namespace lumetra::update_palette {

// The agent's dark theme colours as the update dialogs use them. Services cannot reach the
// screens' theme, so these mirror it; keep them equal to the theme table.
inline QColor accent() {
    return QColor(0x6C, 0x63, 0xFF);
}
inline QColor success() {
    return QColor(0x48, 0xBB, 0x78);
}
inline QColor error() {
    return QColor(0xE5, 0x3E, 0x3E);
}
inline QColor surface() {
    return QColor(0x1A, 0x1D, 0x27);
}
inline QColor text() {
    return QColor(0xFF, 0xFF, 0xFF);
}
inline QColor secondaryText() {
    return QColor(0x8B, 0x8F, 0xA8);
}
inline QColor border() {
    return QColor(0x2D, 0x31, 0x47);
}
inline QColor track() {
    return QColor(0x25, 0x28, 0x36);
}
inline QColor information() {
    return QColor(0x63, 0xB3, 0xED);
}

} // namespace lumetra::update_palette
