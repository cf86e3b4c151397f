#include "VectorIcon.h"

#include "VectorIconEngine.h"

#include <QPainter>
#include <QPainterPath>

namespace lumetra {

namespace {

// Every icon is drawn on a 24 × 24 grid with a 2-unit round stroke.
void strokeOnly(QPainter& p) {
    p.setBrush(Qt::NoBrush);
}

void filled(QPainter& p, const QColor& color) {
    p.setBrush(color);
}

void drawKind(QPainter& p, VectorIcon::Kind kind, const QColor& c) {
    using K = VectorIcon::Kind;
    strokeOnly(p);
    switch (kind) {
    case K::menu:
        p.drawLine(QPointF(4, 7), QPointF(20, 7));
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
        p.drawLine(QPointF(4, 17), QPointF(20, 17));
        break;
    case K::clock:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 7), QPointF(12, 12));
        p.drawLine(QPointF(12, 12), QPointF(15.5, 14));
        break;
    case K::power:
        p.drawArc(QRectF(4, 4.5, 16, 16), 125 * 16, -250 * 16);
        p.drawLine(QPointF(12, 2.5), QPointF(12, 11));
        break;
    case K::minus:
        p.drawLine(QPointF(6, 12), QPointF(18, 12));
        break;
    case K::chevronDown:
        p.drawLine(QPointF(6, 9), QPointF(12, 15));
        p.drawLine(QPointF(12, 15), QPointF(18, 9));
        break;
    case K::close:
        p.drawLine(QPointF(7, 7), QPointF(17, 17));
        p.drawLine(QPointF(17, 7), QPointF(7, 17));
        break;
    case K::person:
        p.drawEllipse(QPointF(12, 8), 4, 4);
        p.drawArc(QRectF(4.5, 14, 15, 12), 0, 180 * 16);
        break;
    case K::building:
        p.drawRect(QRectF(5, 4, 10, 16));
        p.drawLine(QPointF(15, 10), QPointF(19, 10));
        p.drawLine(QPointF(19, 10), QPointF(19, 20));
        p.drawLine(QPointF(3, 20), QPointF(21, 20));
        p.drawLine(QPointF(8.5, 8), QPointF(11.5, 8));
        p.drawLine(QPointF(8.5, 12), QPointF(11.5, 12));
        p.drawLine(QPointF(8.5, 16), QPointF(11.5, 16));
        break;
    case K::globe:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawEllipse(QPointF(12, 12), 4, 9);
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        break;
    case K::help: {
        p.drawEllipse(QPointF(12, 12), 9, 9);
        QPainterPath q;
        q.moveTo(9.5, 9.5);
        q.cubicTo(9.5, 6, 15, 6, 14.5, 9.5);
        q.cubicTo(14.2, 11.5, 12, 11.5, 12, 14);
        p.drawPath(q);
        p.drawPoint(QPointF(12, 17));
        break;
    }
    case K::shield: {
        QPainterPath s;
        s.moveTo(12, 3);
        s.lineTo(19, 6);
        s.cubicTo(19, 13, 16, 18, 12, 21);
        s.cubicTo(8, 18, 5, 13, 5, 6);
        s.closeSubpath();
        p.drawPath(s);
        break;
    }
    case K::document: {
        QPainterPath d;
        d.moveTo(6, 3);
        d.lineTo(14, 3);
        d.lineTo(18, 7);
        d.lineTo(18, 21);
        d.lineTo(6, 21);
        d.closeSubpath();
        p.drawPath(d);
        p.drawLine(QPointF(9, 12), QPointF(15, 12));
        p.drawLine(QPointF(9, 16), QPointF(15, 16));
        break;
    }
    case K::update:
    case K::refresh: {
        p.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 270 * 16);
        QPainterPath head;
        head.moveTo(20.5, 3.5);
        head.lineTo(20.5, 9);
        head.lineTo(15, 9);
        p.drawPath(head);
        break;
    }
    case K::laptop:
        p.drawRoundedRect(QRectF(5, 5, 14, 10), 1.5, 1.5);
        p.drawLine(QPointF(2.5, 19), QPointF(21.5, 19));
        break;
    case K::badge:
        p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
        p.drawEllipse(QPointF(8.5, 11), 2, 2);
        p.drawLine(QPointF(13, 10), QPointF(18, 10));
        p.drawLine(QPointF(13, 14), QPointF(17, 14));
        p.drawLine(QPointF(6, 15.5), QPointF(11, 15.5));
        break;
    case K::copy:
        p.drawRoundedRect(QRectF(8, 8, 12, 12), 2, 2);
        p.drawLine(QPointF(4, 16), QPointF(4, 6));
        p.drawLine(QPointF(4, 4.5), QPointF(4, 4.5));
        p.drawArc(QRectF(4, 4, 4, 4), 90 * 16, 90 * 16);
        p.drawLine(QPointF(6, 4), QPointF(16, 4));
        break;
    case K::calendar:
        p.drawRoundedRect(QRectF(4, 5, 16, 15), 2, 2);
        p.drawLine(QPointF(4, 10), QPointF(20, 10));
        p.drawLine(QPointF(8, 3), QPointF(8, 7));
        p.drawLine(QPointF(16, 3), QPointF(16, 7));
        filled(p, c);
        p.drawRect(QRectF(8, 13, 3, 3));
        break;
    case K::hourglass: {
        p.drawLine(QPointF(6, 3), QPointF(18, 3));
        p.drawLine(QPointF(6, 21), QPointF(18, 21));
        QPainterPath h;
        h.moveTo(7, 3);
        h.cubicTo(7, 9, 12, 10, 12, 12);
        h.cubicTo(12, 14, 7, 15, 7, 21);
        h.moveTo(17, 3);
        h.cubicTo(17, 9, 12, 10, 12, 12);
        h.cubicTo(12, 14, 17, 15, 17, 21);
        p.drawPath(h);
        break;
    }
    case K::coffee:
        p.drawRoundedRect(QRectF(4, 9, 12, 11), 2, 2);
        p.drawArc(QRectF(13, 11, 6, 6), 90 * 16, -180 * 16);
        p.drawLine(QPointF(8, 3.5), QPointF(8, 6));
        p.drawLine(QPointF(12, 3.5), QPointF(12, 6));
        break;
    case K::stop:
        filled(p, c);
        p.drawRoundedRect(QRectF(6.5, 6.5, 11, 11), 1.5, 1.5);
        break;
    case K::play: {
        filled(p, c);
        QPainterPath t;
        t.moveTo(8, 5.5);
        t.lineTo(18.5, 12);
        t.lineTo(8, 18.5);
        t.closeSubpath();
        p.drawPath(t);
        break;
    }
    case K::camera:
        p.drawRoundedRect(QRectF(3, 7, 18, 13), 2, 2);
        p.drawLine(QPointF(8.5, 7), QPointF(10, 4));
        p.drawLine(QPointF(10, 4), QPointF(14, 4));
        p.drawLine(QPointF(14, 4), QPointF(15.5, 7));
        p.drawEllipse(QPointF(12, 13.5), 3.5, 3.5);
        break;
    case K::image: {
        p.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
        p.drawEllipse(QPointF(8.5, 9.5), 1.5, 1.5);
        QPainterPath m;
        m.moveTo(3.5, 18);
        m.lineTo(9.5, 12.5);
        m.lineTo(13, 15.5);
        m.lineTo(16, 12.5);
        m.lineTo(20.5, 17);
        p.drawPath(m);
        break;
    }
    case K::school: {
        QPainterPath cap;
        cap.moveTo(12, 4);
        cap.lineTo(22, 9);
        cap.lineTo(12, 14);
        cap.lineTo(2, 9);
        cap.closeSubpath();
        p.drawPath(cap);
        p.drawArc(QRectF(6.5, 8, 11, 11), 180 * 16, 180 * 16);
        p.drawLine(QPointF(22, 9), QPointF(22, 15));
        break;
    }
    case K::folder:
    case K::folderOpen: {
        QPainterPath f;
        f.moveTo(3, 6);
        f.lineTo(9, 6);
        f.lineTo(11, 8);
        f.lineTo(21, 8);
        f.lineTo(21, 19);
        f.lineTo(3, 19);
        f.closeSubpath();
        p.drawPath(f);
        if (kind == K::folderOpen) {
            p.drawLine(QPointF(3, 12), QPointF(21, 12));
        }
        break;
    }
    case K::clipboard:
        p.drawRoundedRect(QRectF(5, 5, 14, 16), 2, 2);
        p.drawRoundedRect(QRectF(9, 3, 6, 4), 1, 1);
        p.drawLine(QPointF(8.5, 12), QPointF(15.5, 12));
        p.drawLine(QPointF(8.5, 16), QPointF(13.5, 16));
        break;
    case K::bolt: {
        filled(p, c);
        QPainterPath b;
        b.moveTo(13.5, 2.5);
        b.lineTo(5, 13.5);
        b.lineTo(11.5, 13.5);
        b.lineTo(10.5, 21.5);
        b.lineTo(19, 10.5);
        b.lineTo(12.5, 10.5);
        b.closeSubpath();
        p.drawPath(b);
        break;
    }
    case K::info:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        p.drawPoint(QPointF(12, 7.5));
        break;
    }
}

} // namespace

void VectorIcon::paint(QPainter& painter, const QRectF& box, Kind kind, const QColor& color) {
    const qreal side = qMin(box.width(), box.height());
    if (side <= 0) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center());
    painter.scale(side / 24.0, side / 24.0);
    painter.translate(-12, -12);
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    drawKind(painter, kind, color);
    painter.restore();
}

QIcon VectorIcon::icon(Kind kind, const QColor& color) {
    return QIcon(new VectorIconEngine(kind, color));
}

} // namespace lumetra
