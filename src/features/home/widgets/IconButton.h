#pragma once

#include "HomeButton.h"
#include "VectorIcon.h"

namespace lumetra {

// A square button showing only an icon; its label is its tooltip and accessible name.
class IconButton : public HomeButton {
    Q_OBJECT

public:
    IconButton(VectorIcon::Kind icon, const QString& label, const QColor& hoverColor, int side,
               QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(IconButton)

    void setIconColor(const QColor& color);
    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VectorIcon::Kind m_icon;
    QColor m_hoverColor;
    QColor m_iconColor;
    int m_side;
};

} // namespace lumetra
