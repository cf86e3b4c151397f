#pragma once

#include <QColor>
#include <QFont>
#include <QRgb>

// The home screen's colours, sizes and type in one place, taken from the agent's dark theme.
// Kept private to the home widgets until the shared theme tokens exist; then these names
// point at them.
namespace lumetra::home::palette {

// Theme colours.
inline constexpr QRgb kScreenBackground = 0xFF0F1117;
inline constexpr QRgb kTitleBar = 0xFF0A0C11;
inline constexpr QRgb kSurface = 0xFF1A1D27;
inline constexpr QRgb kSurfaceRaised = 0xFF252836;
inline constexpr QRgb kBorder = 0xFF2D3147;
inline constexpr QRgb kDivider = 0xFF232634;
inline constexpr QRgb kAccent = 0xFF6C63FF;
inline constexpr QRgb kTextPrimary = 0xFFFFFFFF;
inline constexpr QRgb kTextMuted = 0xFF8B8FA8;
inline constexpr QRgb kTextLight = 0xFFCBD0E0;
inline constexpr QRgb kIconMuted = 0xFF7A7F99;
inline constexpr QRgb kScrim = 0x99000000;

// Status colours.
inline constexpr QRgb kWork = 0xFF48BB78;
inline constexpr QRgb kIdle = 0xFFED8936;
inline constexpr QRgb kBreak = 0xFFF97316;
inline constexpr QRgb kStopped = 0xFF4A4F6A;
inline constexpr QRgb kStop = 0xFFE53E3E;
inline constexpr QRgb kErrorText = 0xFFFC8181;
inline constexpr QRgb kNotice = 0xFFF6C35B;

// Title bar and menu.
inline constexpr QRgb kHoverGreyBlue = 0xFF2D3450;
inline constexpr QRgb kHoverRed = 0xFFC53030;
inline constexpr QRgb kPillGround = 0xFF3A171C;
inline constexpr QRgb kMenuHover = 0xFF232737;

// Task list.
inline constexpr QRgb kActiveRowGround = 0xFF1C2140;
inline constexpr QRgb kActiveRowFrame = 0xFF3D4C8F;
inline constexpr QRgb kActiveId = 0xFF63B3ED;
inline constexpr QRgb kAmber = 0xFFF6AD55;
inline constexpr QRgb kDisabledGround = 0xFF1E212C;

// Sizes, in logical pixels.
inline constexpr int kTitleBarHeight = 48;
inline constexpr int kTitleButtonSize = 28;
inline constexpr int kLeftPanelWidth = 390;
inline constexpr int kSideMenuWidth = 280;
inline constexpr int kCardRadius = 10;
inline constexpr int kActionButtonSize = 32;
inline constexpr int kActionIconSize = 16;
inline constexpr int kTaskRowHeight = 44;
inline constexpr int kIdColumn = 60;
inline constexpr int kTimeColumn = 72;
inline constexpr int kActColumn = 40;
inline constexpr int kBoltColumn = 36;
inline constexpr int kChartBarWidth = 22;
inline constexpr int kChartBarRadius = 4;
inline constexpr int kPreviewRadius = 6;
inline constexpr int kMenuSlideMs = 200;
inline constexpr int kHoverFadeMs = 150;

// Type sizes, in pixels.
inline constexpr int kBodyText = 14;
inline constexpr int kSmallText = 12;
inline constexpr int kTinyText = 10;
inline constexpr int kMenuText = 13;
inline constexpr int kMenuIcon = 18;
inline constexpr int kClockText = 30;
inline constexpr int kCardValueText = 16;
inline constexpr int kTitleText = 14;

inline QColor color(QRgb rgba) {
    return QColor::fromRgba(rgba);
}

inline QColor withAlpha(QRgb rgba, double opacity) {
    QColor c = QColor::fromRgba(rgba);
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

inline QFont textFont(int pixelSize, QFont::Weight weight = QFont::Normal,
                      double letterSpacing = 0) {
    QFont f;
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    if (letterSpacing != 0) {
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    }
    return f;
}

} // namespace lumetra::home::palette
