#include "Theme.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace lumetra {

namespace {

constexpr auto kTextRoleProperty = "lumetraText";

QString hex(const QColor& color) {
    return color.name(QColor::HexRgb);
}

} // namespace

QPalette Theme::palette() {
    QPalette p;
    const auto setBoth = [&p](QPalette::ColorRole role, const QColor& color) {
        p.setColor(QPalette::Active, role, color);
        p.setColor(QPalette::Inactive, role, color);
    };
    setBoth(QPalette::Window, screenBackground());
    setBoth(QPalette::WindowText, onDark());
    setBoth(QPalette::Base, fieldFill());
    setBoth(QPalette::AlternateBase, surface());
    setBoth(QPalette::Text, onDark());
    setBoth(QPalette::PlaceholderText, smallText());
    setBoth(QPalette::Button, primary());
    setBoth(QPalette::ButtonText, onDark());
    setBoth(QPalette::BrightText, error());
    setBoth(QPalette::Highlight, primary());
    setBoth(QPalette::HighlightedText, onAccent());
    setBoth(QPalette::ToolTipBase, surface());
    setBoth(QPalette::ToolTipText, onDark());
    setBoth(QPalette::Link, primary());
    setBoth(QPalette::Light, fieldBorder());
    setBoth(QPalette::Midlight, fieldBorder());
    setBoth(QPalette::Mid, surface());
    setBoth(QPalette::Dark, background());
    setBoth(QPalette::Shadow, background());
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::Light,
                            QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow,
                            QPalette::Highlight, QPalette::AlternateBase}) {
        p.setColor(QPalette::Disabled, role, p.color(QPalette::Active, role));
    }
    for (const auto role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText}) {
        p.setColor(QPalette::Disabled, role, smallText());
    }
    return p;
}

QString Theme::styleSheet() {
    const QString fields =
        QStringLiteral("QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QSpinBox {"
                       " background-color: %1; color: %2; border: 1px solid %3;"
                       " border-radius: %4px; padding: 8px 12px; }"
                       // The same small dots as the password field's hint.
                       "QLineEdit { lineedit-password-character: 8226; }"
                       // The arrow sits inside the rounded field instead of on a square
                       // button of its own.
                       "QComboBox::drop-down { subcontrol-origin: padding;"
                       " subcontrol-position: center right; width: 20px; border: none;"
                       " background: transparent; }")
            .arg(hex(fieldFill()), hex(onDark()), hex(fieldBorder()),
                 QString::number(kCornerRadius));
    const QString buttons = QStringLiteral("QPushButton {"
                                           " background-color: %1; color: %2; border: none;"
                                           " border-radius: %3px; padding: 10px 20px; }"
                                           "QPushButton:disabled { background-color: %4;"
                                           " color: %5; }")
                                .arg(hex(primary()), hex(onDark()), QString::number(kCornerRadius),
                                     hex(fieldBorder()), hex(smallText()));
    // Thin, rounded and without arrows, on whatever card they scroll.
    const int handle = theme::kScrollBarWidth - 4;
    const QString scrollBars =
        QStringLiteral("QScrollBar:vertical { background: transparent; width: %1px;"
                       " margin: 2px; border: none; }"
                       "QScrollBar::handle:vertical { background: %2; border-radius: %3px;"
                       " min-height: 24px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical {"
                       " height: 0px; border: none; background: transparent; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {"
                       " background: transparent; }")
            .arg(theme::kScrollBarWidth)
            .arg(QColor::fromRgb(theme::kScrollHandle).name(QColor::HexRgb))
            .arg(handle / 2);
    const QString small = QStringLiteral("*[%1=\"small\"] { color: %2; font-size: %3px; }")
                              .arg(QLatin1StringView(kTextRoleProperty), hex(smallText()),
                                   QString::number(kSmallTextPx));
    return fields + buttons + scrollBars + small;
}

void Theme::apply() {
    // Start-up applies it before anything can show and the root again; once is enough.
    if (qApp->styleSheet() == styleSheet()) {
        return;
    }
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(palette());
    QFont font = QApplication::font();
    font.setPixelSize(kBodyTextPx);
    QApplication::setFont(font);
    qApp->setStyleSheet(styleSheet());
}

void Theme::setSmallText(QWidget* widget) {
    widget->setProperty(kTextRoleProperty, QStringLiteral("small"));
    // Style sheets match properties at polish time.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace lumetra
