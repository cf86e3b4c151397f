#include "WindowResizeHandle.h"

#include <QMouseEvent>
#include <QWindow>

namespace lumetra {

namespace {

Qt::CursorShape cursorFor(Qt::Edges edges) {
    const bool left = edges.testFlag(Qt::LeftEdge);
    const bool right = edges.testFlag(Qt::RightEdge);
    const bool top = edges.testFlag(Qt::TopEdge);
    const bool bottom = edges.testFlag(Qt::BottomEdge);
    if ((top && left) || (bottom && right)) {
        return Qt::SizeFDiagCursor;
    }
    if ((top && right) || (bottom && left)) {
        return Qt::SizeBDiagCursor;
    }
    return left || right ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

} // namespace

WindowResizeHandle::WindowResizeHandle(Qt::Edges edges, QWidget* window)
    : QWidget(window)
    , m_edges(edges) {
    setObjectName(QStringLiteral("resizeHandle"));
    setCursor(cursorFor(edges));
    place(window->size());
}

void WindowResizeHandle::place(const QSize& size) {
    const int t = kThickness;
    const int c = kCornerLength;
    const bool left = m_edges.testFlag(Qt::LeftEdge);
    const bool right = m_edges.testFlag(Qt::RightEdge);
    const bool top = m_edges.testFlag(Qt::TopEdge);
    const bool bottom = m_edges.testFlag(Qt::BottomEdge);
    const bool corner = (left || right) && (top || bottom);
    QRect area;
    if (corner) {
        area = QRect(left ? 0 : size.width() - c, top ? 0 : size.height() - c, c, c);
    } else if (left || right) {
        area = QRect(left ? 0 : size.width() - t, c, t, size.height() - 2 * c);
    } else {
        area = QRect(c, top ? 0 : size.height() - t, size.width() - 2 * c, t);
    }
    setGeometry(area);
    // A corner is an L of two strips: only its outer edges take the pointer.
    if (corner) {
        QRegion strips(QRect(left ? 0 : c - t, 0, t, c));
        strips += QRect(0, top ? 0 : c - t, c, t);
        setMask(strips);
    }
    raise();
}

void WindowResizeHandle::mousePressEvent(QMouseEvent* event) {
    QWindow* handle = window()->windowHandle();
    if (event->button() == Qt::LeftButton && handle != nullptr && !window()->isMaximized() &&
        !window()->isFullScreen()) {
        // Where the platform cannot, the window keeps its size.
        handle->startSystemResize(m_edges);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace lumetra
