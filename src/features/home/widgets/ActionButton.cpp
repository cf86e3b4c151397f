#include "ActionButton.h"

#include "HomePalette.h"

#include <QPainter>

namespace lumetra {

namespace hp = home::palette;
using hp::kAccent;
using hp::kActionButtonSize;
using hp::kActionIconSize;
using hp::kBorder;
using hp::kDisabledGround;
using hp::kStopped;

ActionButton::ActionButton(QWidget* parent)
    : HomeButton(parent)
    , m_color(hp::color(kAccent)) {
    setFixedSize(kActionButtonSize, kActionButtonSize);
}

void ActionButton::setLook(VectorIcon::Kind icon, const QColor& c) {
    if (icon != m_icon || c != m_color) {
        m_icon = icon;
        m_color = c;
        update();
    }
}

void ActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor icon = m_color;
    if (isEnabled()) {
        QColor ground = m_color;
        ground.setAlphaF(isHovered() ? 0.28f : 0.15f);
        QColor border = m_color;
        border.setAlphaF(0.4f);
        p.setPen(QPen(border, 1));
        p.setBrush(ground);
    } else {
        p.setPen(QPen(hp::color(kBorder), 1));
        p.setBrush(hp::color(kDisabledGround));
        icon = hp::color(kStopped);
    }
    p.drawRoundedRect(frame, 8, 8);
    const qreal side = kActionIconSize;
    VectorIcon::paint(p, QRectF((width() - side) / 2, (height() - side) / 2, side, side), m_icon,
                      icon);
    paintFocusRing(p, 8);
}

} // namespace lumetra
