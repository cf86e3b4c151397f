#pragma once

#include <QRgb>

// The agent's one dark look as plain numbers, for every screen and widget. Colours are opaque
// RGB; sizes are logical pixels. The application root turns these into the palette and style
// sheet (app/Theme); widgets that paint by hand read them here.
namespace lumetra::theme {

// The root palette.
inline constexpr QRgb kScreenBackground = 0xFF0F1117;
inline constexpr QRgb kPrimary = 0xFF6C63FF; // the accent
inline constexpr QRgb kOnPrimary = 0xFF000000;
inline constexpr QRgb kSecondary = 0xFF48BB78;
inline constexpr QRgb kOnSecondary = 0xFF000000;
inline constexpr QRgb kError = 0xFFE53E3E;
inline constexpr QRgb kOnError = 0xFF000000;
inline constexpr QRgb kSurface = 0xFF1A1D27;
inline constexpr QRgb kOnSurface = 0xFFFFFFFF;
inline constexpr QRgb kBackground = 0xFF121212;
inline constexpr QRgb kOnBackground = 0xFFFFFFFF;
inline constexpr QRgb kBodyText = 0xFFFFFFFF;
inline constexpr QRgb kMutedText = 0xFF8B8FA8; // small text, hints, secondary labels
inline constexpr QRgb kFieldFill = 0xFF252836;
inline constexpr QRgb kFieldBorder = 0xFF2D3147;
inline constexpr QRgb kButtonBackground = kPrimary;
inline constexpr QRgb kButtonText = 0xFFFFFFFF;

// Screens: frames, cards and dividers.
inline constexpr QRgb kTitleBar = 0xFF0A0C11; // darker than the screen background
inline constexpr QRgb kCard = kSurface;
inline constexpr QRgb kCardBorder = kFieldBorder;
inline constexpr QRgb kDivider = kFieldBorder;
inline constexpr QRgb kBackdrop = 0x99000000; // dims the screen under a dialog (60 %)
inline constexpr QRgb kHoverGreyBlue = 0xFF2D3147;
inline constexpr QRgb kHoverRed = kError;
inline constexpr QRgb kLightGreyText = 0xFFCBD5E0;
inline constexpr QRgb kScrollHandle = 0xFF4A4F6A; // scroll bars: quiet, but visible on a card

// Errors: the sign-in error box, the clock-out pill, messages in light red.
inline constexpr QRgb kErrorBoxBackground = 0xFF3B1518; // dark red
inline constexpr QRgb kErrorBoxBorder = kError;
inline constexpr QRgb kLightRed = 0xFFFC8181;

// Tracking status colours.
inline constexpr QRgb kStatusRunning = 0xFF48BB78; // green: "WORK"
inline constexpr QRgb kStatusIdle = 0xFFED8936;    // orange: "IDLE"
inline constexpr QRgb kStatusBreak = 0xFFF97316;   // deep orange: "BREAK"
inline constexpr QRgb kStatusStopped = 0xFF4A4F6A; // grey: "STOPPED"
inline constexpr QRgb kStop = kError;              // Stop buttons
inline constexpr QRgb kAmber = 0xFFF6AD55;         // auto-start switch when on
inline constexpr QRgb kActiveRowBlue = 0xFF63B3ED; // the task list's active row

// Text sizes.
inline constexpr int kBodyTextPx = 14;
inline constexpr int kSmallTextPx = 12;
inline constexpr int kErrorTextPx = 13;
inline constexpr int kSplashCaptionPx = 16;
inline constexpr int kClockTextPx = 30;
inline constexpr int kCardValuePx = 16;
inline constexpr int kMenuLabelPx = 13;
inline constexpr int kMenuIconPx = 18;

// Shapes and sizes.
inline constexpr int kCornerRadius = 10;
inline constexpr int kFieldBorderWidth = 1;
inline constexpr int kThemeAnimationMs = 200;
inline constexpr int kTitleBarHeight = 48;
inline constexpr int kTitleBarButtonSize = 28;
inline constexpr int kSideMenuWidth = 280;
inline constexpr int kLeftPanelWidth = 390;
inline constexpr int kSignInCardWidth = 420;
inline constexpr int kSignInButtonHeight = 48;
inline constexpr int kSplashLogoWidth = 200;
inline constexpr int kSignInLogoHeight = 80;
inline constexpr int kScrollBarWidth = 10;

} // namespace lumetra::theme
