#include "UpdateSpinner.h"

#include "UpdatePalette.h"

#include <QPainter>
#include <QVariantAnimation>

namespace lumetra {

UpdateSpinner::UpdateSpinner(int size, qreal stroke, QWidget* parent)
    : QWidget(parent)
    , m_stroke(stroke)
    , m_turn(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("progressIndicator"));
    setFixedSize(size, size);
    m_turn->setStartValue(0);
    m_turn->setEndValue(360);
    m_turn->setDuration(1000);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toInt();
        update();
    });
}

void UpdateSpinner::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(update_palette::accent(), m_stroke, Qt::SolidLine, Qt::RoundCap));
    const qreal inset = m_stroke / 2 + 1;
    painter.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), -m_angle * 16, 270 * 16);
}

void UpdateSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_turn->start();
}

void UpdateSpinner::hideEvent(QHideEvent* event) {
    m_turn->stop();
    QWidget::hideEvent(event);
}

} // namespace lumetra
