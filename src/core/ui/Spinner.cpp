#include "Spinner.h"

#include <QPainter>

namespace lumetra {

namespace {

constexpr int kTurnMs = 1000;
constexpr int kArcDegrees = 270;

} // namespace

Spinner::Spinner(QColor colour, int diameter, QWidget* parent)
    : QWidget(parent)
    , m_colour(std::move(colour))
    , m_diameter(diameter) {
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("spinner"));
    setAccessibleName(QStringLiteral("Working"));
    m_turn.setStartValue(0);
    m_turn.setEndValue(360);
    m_turn.setDuration(kTurnMs);
    m_turn.setLoopCount(-1);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

Spinner::~Spinner() = default;

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = m_stroke > 0 ? m_stroke : qMax(2.0, m_diameter / 8.0);
    QPen pen(m_colour, width);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    const int start = -m_turn.currentValue().toInt();
    painter.drawArc(box, start * 16, kArcDegrees * 16);
}

void Spinner::setStrokeWidth(qreal width) {
    m_stroke = width;
    update();
}

void Spinner::setPaused(bool paused) {
    m_paused = paused;
    syncTurning();
}

void Spinner::syncTurning() {
    if (isVisible() && !m_paused) {
        if (!isTurning()) {
            m_turn.start();
        }
    } else {
        m_turn.stop();
    }
}

void Spinner::showEvent(QShowEvent*) {
    syncTurning();
}

void Spinner::hideEvent(QHideEvent*) {
    m_turn.stop();
}

} // namespace lumetra
