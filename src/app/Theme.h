#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QWidget;

namespace lumetra {

// The agent's one dark theme. Screens take colours from here and mark their small text with
// setSmallText() instead of styling widgets themselves.
class Theme final {
public:
    Theme() = delete;

    static QColor screenBackground() { return QColor(0x0F, 0x11, 0x17); }
    static QColor primary() { return QColor(0x6C, 0x63, 0xFF); }
    static QColor secondary() { return QColor(0x48, 0xBB, 0x78); }
    static QColor error() { return QColor(0xE5, 0x3E, 0x3E); }
    static QColor surface() { return QColor(0x1A, 0x1D, 0x27); }
    static QColor background() { return QColor(0x12, 0x12, 0x12); }
    static QColor onDark() { return QColor(0xFF, 0xFF, 0xFF); }
    static QColor onAccent() { return QColor(0x00, 0x00, 0x00); }
    static QColor smallText() { return QColor(0x8B, 0x8F, 0xA8); }
    static QColor fieldFill() { return QColor(0x25, 0x28, 0x36); }
    static QColor fieldBorder() { return QColor(0x2D, 0x31, 0x47); }

    static constexpr int kBodyTextPx = 14;
    static constexpr int kSmallTextPx = 12;
    static constexpr int kCornerRadius = 10;

    static QPalette palette();
    static QString styleSheet();
    // Fusion as the base style so the palette reaches every widget, then palette, font and
    // style sheet.
    static void apply();
    static void setSmallText(QWidget* widget);
};

} // namespace lumetra
