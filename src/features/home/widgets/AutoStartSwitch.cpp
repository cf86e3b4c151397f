#include "AutoStartSwitch.h"

#include "HomePalette.h"
#include "VectorIcon.h"

#include <QPainter>

namespace lumetra {

using namespace home::palette;

namespace {
const QString kOnTip = QStringLiteral("Auto start ON — tap to disable");
const QString kOffTip = QStringLiteral("Auto start OFF — tap to enable");
} // namespace

AutoStartSwitch::AutoStartSwitch(QWidget* parent)
    : HomeButton(parent) {
    setCheckable(true);
    setFixedSize(26, 26);
    setAccessibleName(QStringLiteral("Auto start"));
    setToolTip(kOffTip);
    setAccessibleDescription(kOffTip);
}

void AutoStartSwitch::setOn(bool on) {
    if (on == isChecked() && !toolTip().isEmpty()) {
        return;
    }
    setChecked(on);
    const QString tip = on ? kOnTip : kOffTip;
    setToolTip(tip);
    setAccessibleDescription(tip);
    update();
}

void AutoStartSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (on) {
        p.setPen(QPen(withAlpha(kAmber, 0.5), 1));
        p.setBrush(withAlpha(kAmber, 0.15));
    } else {
        p.setPen(QPen(color(kBorder), 1));
        p.setBrush(isHovered() ? color(kSurfaceRaised) : Qt::transparent);
    }
    p.drawRoundedRect(frame, 6, 6);
    VectorIcon::paint(p, QRectF(6, 6, width() - 12, height() - 12), VectorIcon::Kind::bolt,
                      on ? color(kAmber) : color(kStopped));
    paintFocusRing(p, 6);
}

} // namespace lumetra
