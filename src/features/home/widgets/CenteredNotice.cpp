#include "CenteredNotice.h"

#include "HomePalette.h"

#include <QPainter>

namespace lumetra {

using namespace home::palette;

CenteredNotice::CenteredNotice(VectorIcon::Kind icon, const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_text(text) {
    setAccessibleName(text);
}

void CenteredNotice::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const qreal side = 40;
    const QRectF icon(width() / 2.0 - side / 2, height() / 2.0 - side - 4, side, side);
    VectorIcon::paint(p, icon, m_icon, color(kStopped));
    p.setFont(textFont(kBodyText - 1));
    p.setPen(color(kTextMuted));
    p.drawText(QRectF(0, icon.bottom() + 10, width(), 22), Qt::AlignHCenter | Qt::AlignTop, m_text);
}

} // namespace lumetra
