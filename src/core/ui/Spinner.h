#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace lumetra {

// A small turning arc that says "working". It turns only while shown, so a hidden window
// paints nothing.
class Spinner final : public QWidget {
    Q_OBJECT

public:
    Spinner(QColor colour, int diameter, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(Spinner)
    ~Spinner() override;

    QSize sizeHint() const override { return {m_diameter, m_diameter}; }
    bool isTurning() const { return m_turn.state() == QAbstractAnimation::Running; }
    // The home screen stops it while its window is minimised.
    void setPaused(bool paused);
    // A dialog's spinner draws a thinner arc than the default eighth of its diameter.
    void setStrokeWidth(qreal width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_colour;
    int m_diameter;
    qreal m_stroke = 0;
    QVariantAnimation m_turn;
    bool m_paused = false;

    void syncTurning();
};

} // namespace lumetra
