#include "UpdateDialogIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace lumetra {

UpdateDialogIcon::UpdateDialogIcon(Symbol symbol, QColor color, int size, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_color(color) {
    setFixedSize(size, size);
}

void UpdateDialogIcon::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = width();
    const qreal stroke = s / 12.0;
    QPen pen(m_color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    const QRectF circle(stroke, stroke, s - 2 * stroke, s - 2 * stroke);
    const QPointF c = circle.center();
    const qreal u = s / 10.0;
    switch (m_symbol) {
    case Symbol::success: {
        painter.drawEllipse(circle);
        QPainterPath tick;
        tick.moveTo(c + QPointF(-2 * u, 0));
        tick.lineTo(c + QPointF(-0.5 * u, 1.6 * u));
        tick.lineTo(c + QPointF(2.2 * u, -1.5 * u));
        painter.drawPath(tick);
        break;
    }
    case Symbol::error:
    case Symbol::information: {
        painter.drawEllipse(circle);
        const qreal sign = m_symbol == Symbol::error ? 1 : -1;
        painter.drawLine(c + QPointF(0, -2 * u * sign), c + QPointF(0, 0.6 * u * sign));
        painter.drawPoint(c + QPointF(0, 2 * u * sign));
        break;
    }
    case Symbol::update: {
        painter.drawArc(circle.adjusted(u, u, -u, -u), 30 * 16, 300 * 16);
        painter.drawLine(c + QPointF(2.8 * u, -2.4 * u), c + QPointF(3.4 * u, -0.6 * u));
        painter.drawLine(c + QPointF(3.4 * u, -0.6 * u), c + QPointF(1.6 * u, -0.8 * u));
        break;
    }
    case Symbol::download:
    case Symbol::install: {
        painter.drawLine(c + QPointF(0, -3 * u), c + QPointF(0, 1.5 * u));
        painter.drawLine(c + QPointF(-1.8 * u, -0.3 * u), c + QPointF(0, 1.5 * u));
        painter.drawLine(c + QPointF(1.8 * u, -0.3 * u), c + QPointF(0, 1.5 * u));
        painter.drawLine(c + QPointF(-3 * u, 3 * u), c + QPointF(3 * u, 3 * u));
        if (m_symbol == Symbol::install) {
            painter.drawLine(c + QPointF(-3 * u, 1.8 * u), c + QPointF(-3 * u, 3 * u));
            painter.drawLine(c + QPointF(3 * u, 1.8 * u), c + QPointF(3 * u, 3 * u));
        }
        break;
    }
    }
}

} // namespace lumetra
