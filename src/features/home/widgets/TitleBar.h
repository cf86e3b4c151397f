#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>

namespace lumetra {

class PillButton;
class TitleBarButton;

// The agent's own title bar in place of the hidden native one: menu, title, clock-out, and
// the window buttons. Dragging it moves the window.
class TitleBar final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> openMenu = {};
        std::function<void()> clockOut = {};
        // Without a tray a hidden window could not be brought back, so close then minimises.
        std::function<bool()> hasTray = {};
    };

    explicit TitleBar(Actions actions, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(TitleBar)

    TitleBarButton* menuButton() const { return m_menu; }
    PillButton* clockOutButton() const { return m_clockOut; }
    TitleBarButton* minimizeButton() const { return m_minimize; }
    TitleBarButton* closeButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void closeToTray();

    Actions m_actions;
    TitleBarButton* m_menu;
    PillButton* m_clockOut;
    TitleBarButton* m_minimize;
    TitleBarButton* m_close;
    bool m_pressed = false;
    // Set when the window manager refused to take the drag and we move the window ourselves.
    bool m_manualDrag = false;
    QPoint m_pressOffset;
};

} // namespace lumetra
