#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace lumetra {

// A filled dot whose opacity breathes from 0.3 to 1.0 and back, marking what is live now.
// The animation runs only while the dot is on screen.
class PulsingDot : public QWidget {
    Q_OBJECT

public:
    // The task list's dot: 7 × 7, green, 900 ms each way.
    explicit PulsingDot(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(PulsingDot)

    void setColor(const QColor& color);
    bool isAnimating() const;
    // The home screen stops every dot while its window is minimised.
    void setPaused(bool paused);

protected:
    PulsingDot(const QColor& color, int side, int halfPeriodMs, QWidget* parent);
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void syncAnimation();

    QColor m_color;
    QVariantAnimation* m_animation;
    qreal m_opacity = 1.0;
    bool m_paused = false;
};

} // namespace lumetra
