#include "TaskListHeader.h"

#include "HomePalette.h"
#include "VectorIcon.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace lumetra {

using namespace home::palette;

TaskListHeader::TaskListHeader(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("taskListHeader"));
    setFixedHeight(30);
    setAccessibleName(QStringLiteral("#, TITLE, TIME, ACT, ") + QLatin1StringView(kBoltTip));
}

QRect TaskListHeader::boltArea() const {
    // The right margin keeps the columns over the rows' when a scroll bar narrows them.
    return QRect(contentsRect().right() + 1 - kBoltColumn, 0, kBoltColumn, height());
}

bool TaskListHeader::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(e);
        if (boltArea().contains(help->pos())) {
            QToolTip::showText(help->globalPos(), QString::fromUtf8(kBoltTip), this, boltArea());
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(e);
}

void TaskListHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(textFont(kTinyText, QFont::Bold, 1.0));
    p.setPen(color(kTextMuted));
    const int h = height();
    const int timeX = contentsRect().right() + 1 - kBoltColumn - kActColumn - kTimeColumn;
    p.drawText(QRect(10, 0, kIdColumn - 10, h), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("#"));
    p.drawText(QRect(kIdColumn, 0, timeX - kIdColumn, h), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("TITLE"));
    p.drawText(QRect(timeX, 0, kTimeColumn, h), Qt::AlignCenter, QStringLiteral("TIME"));
    p.drawText(QRect(timeX + kTimeColumn, 0, kActColumn, h), Qt::AlignCenter,
               QStringLiteral("ACT"));
    const QRect bolt = boltArea();
    VectorIcon::paint(p, QRectF(bolt.center().x() - 6.5, (h - 13) / 2.0, 13, 13),
                      VectorIcon::Kind::bolt, color(kTextMuted));
    p.setPen(color(kDivider));
    p.drawLine(0, h - 1, width(), h - 1);
}

} // namespace lumetra
