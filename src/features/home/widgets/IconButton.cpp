#include "IconButton.h"

#include "HomePalette.h"

#include <QPainter>

namespace lumetra {

using namespace home::palette;

IconButton::IconButton(VectorIcon::Kind icon, const QString& label, const QColor& hoverColor,
                       int side, QWidget* parent)
    : HomeButton(parent)
    , m_icon(icon)
    , m_hoverColor(hoverColor)
    , m_iconColor(color(kTextLight))
    , m_side(side) {
    setFixedSize(side, side);
    setLabel(label);
}

void IconButton::setIconColor(const QColor& c) {
    if (m_iconColor != c) {
        m_iconColor = c;
        update();
    }
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = 6;
    if (isHovered() && isEnabled()) {
        p.setPen(Qt::NoPen);
        p.setBrush(m_hoverColor);
        p.drawRoundedRect(rect(), radius, radius);
    }
    const qreal iconSide = m_side * 0.6;
    const QRectF box((m_side - iconSide) / 2, (m_side - iconSide) / 2, iconSide, iconSide);
    VectorIcon::paint(p, box, m_icon, isEnabled() ? m_iconColor : color(kStopped));
    paintFocusRing(p, radius);
}

} // namespace lumetra
