#pragma once

#include <QAbstractButton>

namespace lumetra {

// What every clickable control of the home screen shares: a hover flag, Enter and Space both
// act, and a focus ring so keyboard users see where they are.
class HomeButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit HomeButton(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(HomeButton)

    bool isHovered() const { return m_hovered; }
    // Sets tooltip and accessible name together, as icon buttons are named by their tooltip.
    void setLabel(const QString& label);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintFocusRing(QPainter& painter, qreal radius) const;

private:
    bool m_hovered = false;
};

} // namespace lumetra
