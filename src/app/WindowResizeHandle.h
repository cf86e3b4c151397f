#pragma once

#include <QWidget>

namespace lumetra {

// A thin strip along one edge or corner of the frameless window: the pointer shows the resize
// cursor there, and a press hands the resize to the window manager or compositor
// (_NET_WM_MOVERESIZE on X11, xdg_toplevel.resize on Wayland), which alone may resize a
// window under Wayland. Draws nothing.
class WindowResizeHandle final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kThickness = 5;
    // Corners reach this far along their two edges.
    static constexpr int kCornerLength = 14;

    WindowResizeHandle(Qt::Edges edges, QWidget* window);
    Q_DISABLE_COPY_MOVE(WindowResizeHandle)

    Qt::Edges edges() const { return m_edges; }
    // Lays the strip along its edge of a window of this size, above the content.
    void place(const QSize& windowSize);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    Qt::Edges m_edges;
};

} // namespace lumetra
