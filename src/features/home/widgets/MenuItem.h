#pragma once

#include "HomeButton.h"
#include "VectorIcon.h"

namespace lumetra {

// One compact row of the side menu: icon, label, hover highlight, action on tap.
class MenuItem final : public HomeButton {
    Q_OBJECT

public:
    MenuItem(VectorIcon::Kind icon, const QString& label, const QColor& iconColor,
             const QColor& textColor, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(MenuItem)

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VectorIcon::Kind m_icon;
    QColor m_iconColor;
    QColor m_textColor;
};

} // namespace lumetra
