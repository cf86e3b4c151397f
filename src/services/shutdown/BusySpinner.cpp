#include "BusySpinner.h"

#include <QPainter>

namespace lumetra {

BusySpinner::BusySpinner(const QColor& colour, QWidget* parent)
    : QWidget(parent)
    , m_colour(colour) {
    setFixedSize(sizeHint());
    m_turn.setStartValue(0);
    m_turn.setEndValue(360);
    m_turn.setDuration(1000);
    m_turn.setLoopCount(-1);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
    m_turn.start();
}

void BusySpinner::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_colour, 4);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QRectF circle = QRectF(rect()).adjusted(4, 4, -4, -4);
    // Qt counts arcs in sixteenths of a degree.
    painter.drawArc(circle, -m_turn.currentValue().toInt() * 16, 270 * 16);
}

} // namespace lumetra
