#include "Spinner.h"

#include <QPainter>
#include <QVariantAnimation>

namespace lumetra {

Spinner::Spinner(int side, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_side(side)
    , m_color(color)
    , m_animation(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("spinner"));
    setAccessibleName(QStringLiteral("Loading"));
    setMinimumSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(360.0);
    m_animation->setDuration(900);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toReal();
        update();
    });
}

bool Spinner::isSpinning() const {
    return m_animation->state() == QAbstractAnimation::Running;
}

void Spinner::setPaused(bool paused) {
    m_paused = paused;
    syncAnimation();
}

void Spinner::syncAnimation() {
    const bool run = isVisible() && !m_paused;
    if (run && m_animation->state() != QAbstractAnimation::Running) {
        m_animation->start();
    } else if (!run && m_animation->state() == QAbstractAnimation::Running) {
        m_animation->stop();
    }
}

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    syncAnimation();
}

void Spinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    syncAnimation();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal pen = qMax(2.0, m_side / 10.0);
    const QRectF box(width() / 2.0 - m_side / 2.0 + pen / 2,
                     height() / 2.0 - m_side / 2.0 + pen / 2, m_side - pen, m_side - pen);
    p.setPen(QPen(m_color, pen, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(box, qRound(-m_angle * 16), 270 * 16);
}

} // namespace lumetra
