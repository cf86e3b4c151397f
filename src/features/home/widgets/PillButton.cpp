#include "PillButton.h"

#include "HomePalette.h"

#include <QFontMetrics>
#include <QPainter>

namespace lumetra {

using namespace home::palette;

namespace {
constexpr int kPadding = 14;
constexpr int kIconSide = 16;
constexpr int kGap = 6;
} // namespace

PillButton::PillButton(const QString& text, const Look& look, QWidget* parent)
    : HomeButton(parent)
    , m_look(look) {
    setText(text);
    setFont(textFont(kSmallText + 1, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PillButton::setLook(const Look& look) {
    m_look = look;
    updateGeometry();
    update();
}

QSize PillButton::sizeHint() const {
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
    const int iconWidth = m_look.icon ? kIconSide + kGap : 0;
    return {kPadding * 2 + iconWidth + textWidth, m_look.height};
}

void PillButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    QColor ground = enabled ? m_look.ground : color(kDisabledGround);
    if (enabled && (isHovered() || isDown()) && ground.alpha() > 0) {
        ground = ground.lighter(isDown() ? 90 : 120);
    } else if (enabled && isHovered()) {
        ground = withAlpha(m_look.frame.rgba(), 0.12);
    }
    const QColor frame = enabled ? m_look.frame : color(kBorder);
    const QColor content = enabled ? m_look.content : color(kStopped);
    p.setPen(frame.alpha() > 0 ? QPen(frame, 1) : Qt::NoPen);
    p.setBrush(ground);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_look.radius, m_look.radius);

    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const int iconWidth = m_look.icon ? kIconSide + kGap : 0;
    int x = (width() - textWidth - iconWidth) / 2;
    if (m_look.icon) {
        VectorIcon::paint(p, QRectF(x, (height() - kIconSide) / 2.0, kIconSide, kIconSide),
                          *m_look.icon, content);
        x += iconWidth;
    }
    p.setPen(content);
    p.setFont(font());
    p.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    paintFocusRing(p, m_look.radius);
}

} // namespace lumetra
