#pragma once

#include "features/common/ThemeTokens.h"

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

    static QColor screenBackground() { return QColor::fromRgb(theme::kScreenBackground); }
    static QColor primary() { return QColor::fromRgb(theme::kPrimary); }
    static QColor secondary() { return QColor::fromRgb(theme::kSecondary); }
    static QColor error() { return QColor::fromRgb(theme::kError); }
    static QColor surface() { return QColor::fromRgb(theme::kSurface); }
    static QColor background() { return QColor::fromRgb(theme::kBackground); }
    static QColor onDark() { return QColor::fromRgb(theme::kBodyText); }
    static QColor onAccent() { return QColor::fromRgb(theme::kOnPrimary); }
    static QColor smallText() { return QColor::fromRgb(theme::kMutedText); }
    static QColor fieldFill() { return QColor::fromRgb(theme::kFieldFill); }
    static QColor fieldBorder() { return QColor::fromRgb(theme::kFieldBorder); }

    static constexpr int kBodyTextPx = theme::kBodyTextPx;
    static constexpr int kSmallTextPx = theme::kSmallTextPx;
    static constexpr int kCornerRadius = theme::kCornerRadius;

    static QPalette palette();
    static QString styleSheet();
    // Fusion as the base style so the palette reaches every widget, then palette, font and
    // style sheet.
    static void apply();
    static void setSmallText(QWidget* widget);
};

} // namespace lumetra
