#include "PulsingDot.h"

#include "HomePalette.h"

#include <QPainter>
#include <QVariantAnimation>

namespace lumetra {

using namespace home::palette;

PulsingDot::PulsingDot(QWidget* parent)
    : PulsingDot(color(kWork), 7, 900, parent) {}

PulsingDot::PulsingDot(const QColor& c, int side, int halfPeriodMs, QWidget* parent)
    : QWidget(parent)
    , m_color(c)
    , m_animation(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("pulsingDot"));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation->setStartValue(0.3);
    m_animation->setKeyValueAt(0.5, 1.0);
    m_animation->setEndValue(0.3);
    m_animation->setDuration(halfPeriodMs * 2);
    m_animation->setLoopCount(-1);
    m_animation->setEasingCurve(QEasingCurve::InOutSine);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = value.toReal();
        update();
    });
}

void PulsingDot::setColor(const QColor& c) {
    if (m_color != c) {
        m_color = c;
        update();
    }
}

bool PulsingDot::isAnimating() const {
    return m_animation->state() == QAbstractAnimation::Running;
}

void PulsingDot::setPaused(bool paused) {
    m_paused = paused;
    syncAnimation();
}

void PulsingDot::syncAnimation() {
    const bool run = isVisible() && !m_paused;
    if (run && m_animation->state() != QAbstractAnimation::Running) {
        m_animation->start();
    } else if (!run && m_animation->state() == QAbstractAnimation::Running) {
        m_animation->stop();
    }
}

void PulsingDot::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    syncAnimation();
}

void PulsingDot::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    syncAnimation();
}

void PulsingDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setOpacity(m_opacity);
    p.setBrush(m_color);
    p.drawEllipse(QRectF(rect()));
}

} // namespace lumetra
