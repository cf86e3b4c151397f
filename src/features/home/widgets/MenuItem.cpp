#include "MenuItem.h"

#include "HomePalette.h"

#include <QPainter>

namespace lumetra {

using namespace home::palette;

namespace {
constexpr int kHeight = 40;
} // namespace

MenuItem::MenuItem(VectorIcon::Kind icon, const QString& label, const QColor& iconColor,
                   const QColor& textColor, QWidget* parent)
    : HomeButton(parent)
    , m_icon(icon)
    , m_iconColor(iconColor)
    , m_textColor(textColor) {
    setText(label);
    setFont(textFont(kMenuText));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize MenuItem::sizeHint() const {
    return {kSideMenuWidth, kHeight};
}

void MenuItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isHovered() || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(color(kMenuHover));
        p.drawRoundedRect(QRectF(rect()).adjusted(6, 2, -6, -2), 8, 8);
    }
    const qreal iconTop = (height() - kMenuIcon) / 2.0;
    VectorIcon::paint(p, QRectF(20, iconTop, kMenuIcon, kMenuIcon), m_icon, m_iconColor);
    p.setPen(m_textColor);
    p.setFont(font());
    const QRect textArea(20 + kMenuIcon + 14, 0, width() - 60, height());
    p.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(text(), Qt::ElideRight, textArea.width()));
    paintFocusRing(p, 8);
}

} // namespace lumetra
