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
    return QStringLiteral("QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QSpinBox {"
                          " background-color: %1; color: %2; border: 1px solid %3;"
                          " border-radius: %4px; padding: 8px 12px; }"
                          "QPushButton {"
                          " background-color: %5; color: %2; border: none;"
                          " border-radius: %4px; padding: 10px 20px; }"
                          "QPushButton:disabled { background-color: %3; color: %6; }"
                          "*[%7=\"small\"] { color: %6; font-size: %8px; }")
        .arg(hex(fieldFill()), hex(onDark()), hex(fieldBorder()), QString::number(kCornerRadius),
             hex(primary()), hex(smallText()), QLatin1StringView(kTextRoleProperty),
             QString::number(kSmallTextPx));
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
