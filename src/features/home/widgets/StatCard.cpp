#include "StatCard.h"

#include "HomePalette.h"
#include "SmallPulsingDot.h"

#include <QPainter>

namespace lumetra {

using namespace home::palette;

namespace {
constexpr int kPad = 10;
constexpr int kIconSide = 14;
constexpr int kValueTop = kPad + kIconSide + 4;
} // namespace

StatCard::StatCard(QWidget* parent)
    : HomeButton(parent)
    , m_dot(new SmallPulsingDot(color(kWork), this)) {
    m_dot->hide();
    setTappable(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(64);
}

void StatCard::setTappable(bool tappable) {
    setFocusPolicy(tappable ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void StatCard::setContent(const Content& content) {
    if (content == m_content) {
        return;
    }
    m_content = content;
    const QString tip = content.tooltip.value_or(QString());
    if (toolTip() != tip) {
        setToolTip(tip);
    }
    setAccessibleName(content.label + QStringLiteral(" ") + content.value);
    setAccessibleDescription(tip);
    m_dot->setColor(content.pulseColor.value_or(content.color));
    m_dot->setVisible(content.pulse);
    update();
}

void StatCard::resizeEvent(QResizeEvent* event) {
    HomeButton::resizeEvent(event);
    // At the end of the first row, where the label gives way to it while it pulses.
    m_dot->move(width() - kPad - m_dot->width(), kPad + (kIconSide - m_dot->height()) / 2);
}

void StatCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor mark = m_content.highlightColor.value_or(m_content.color);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_content.highlighted) {
        QColor ground = mark;
        ground.setAlphaF(0.12f);
        QColor border = mark;
        border.setAlphaF(0.5f);
        p.setPen(QPen(border, 1));
        p.setBrush(ground);
    } else {
        p.setPen(QPen(color(kBorder), 1));
        p.setBrush(color(kSurface));
    }
    if (isHovered() && focusPolicy() != Qt::NoFocus) {
        p.setBrush(p.brush().color().lighter(125));
    }
    p.drawRoundedRect(frame, kCardRadius, kCardRadius);

    VectorIcon::paint(p, QRectF(kPad, kPad, kIconSide, kIconSide), m_content.icon, m_content.color);
    const QFont labelFont = textFont(kTinyText, QFont::Bold, 0.4);
    p.setFont(labelFont);
    p.setPen(color(kTextMuted));
    const int labelX = kPad + kIconSide + 6;
    const int dotRoom = m_content.pulse ? m_dot->width() + 6 : 0;
    const QRect labelArea(labelX, kPad - 2, width() - kPad - labelX - dotRoom, kIconSide + 4);
    p.drawText(
        labelArea, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetrics(labelFont).elidedText(m_content.label, Qt::ElideRight, labelArea.width()));
    p.setFont(textFont(kCardValueText, QFont::Bold));
    p.setPen(m_content.highlighted ? mark : color(kTextPrimary));
    p.drawText(QRect(kPad, kValueTop, width() - 2 * kPad, height() - kPad - kValueTop),
               Qt::AlignVCenter | Qt::AlignLeft, m_content.value);
    paintFocusRing(p, kCardRadius);
}

} // namespace lumetra
