#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace lumetra {

// A circular progress indicator without a known end: an arc that keeps turning.
class BusySpinner final : public QWidget {
    Q_OBJECT

public:
    explicit BusySpinner(const QColor& colour, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour;
    QVariantAnimation m_turn;
};

} // namespace lumetra
