#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace lumetra {

// A turning arc for work under way; it turns only while on screen.
class Spinner final : public QWidget {
    Q_OBJECT

public:
    Spinner(int side, const QColor& color, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(Spinner)

    bool isSpinning() const;
    // The home screen stops it while its window is minimised.
    void setPaused(bool paused);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void syncAnimation();

    int m_side;
    QColor m_color;
    QVariantAnimation* m_animation;
    qreal m_angle = 0;
    bool m_paused = false;
};

} // namespace lumetra
