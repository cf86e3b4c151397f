#pragma once

#include <QWidget>

class QVariantAnimation;

namespace lumetra {

// The circular progress indicator of the loading and installing dialogs: an arc that turns
// for as long as it is shown.
class UpdateSpinner final : public QWidget {
    Q_OBJECT

public:
    UpdateSpinner(int size, qreal stroke, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    qreal m_stroke;
    int m_angle = 0;
    QVariantAnimation* m_turn;
};

} // namespace lumetra
