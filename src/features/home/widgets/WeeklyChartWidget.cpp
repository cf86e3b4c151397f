#include "WeeklyChartWidget.h"

#include "HomePalette.h"
#include "core/utils/PlatformUtils.h"

#include <QDate>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>

namespace lumetra {

using namespace home::palette;

namespace {
constexpr int kPad = 14;
constexpr int kHeaderHeight = 22;
constexpr int kLabelHeight = 18;
const char* const kWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
} // namespace

WeeklyChartWidget::WeeklyChartWidget(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("weeklyChart"));
    setAccessibleName(QStringLiteral("Last 7 Days"));
    setMinimumHeight(120);
}

int WeeklyChartWidget::axisHours(const SessionsDao::WeeklyBreakdown& breakdown) {
    qint64 top = 1;
    if (!breakdown.isEmpty()) {
        top = 0;
        for (const auto& entry : breakdown) {
            top = qMax(top, entry.second);
        }
    }
    const qint64 hours = (top + 3599) / 3600;
    return static_cast<int>(std::clamp<qint64>(hours, 1, 24));
}

QString WeeklyChartWidget::dayLabel(const QString& dayKey) {
    const QStringList parts = dayKey.split(QLatin1Char('-'));
    if (parts.size() != 3) {
        return {};
    }
    const QDate date(parts[0].toInt(), parts[1].toInt(), parts[2].toInt());
    if (!date.isValid()) {
        return {};
    }
    return QStringLiteral("%1 %2")
        .arg(QLatin1StringView(kWeekdays[date.dayOfWeek() - 1]))
        .arg(date.day());
}

void WeeklyChartWidget::setData(const SessionsDao::WeeklyBreakdown& breakdown,
                                qint64 weekTotalSeconds) {
    if (breakdown == m_breakdown && weekTotalSeconds == m_total) {
        return;
    }
    m_breakdown = breakdown;
    m_total = weekTotalSeconds;
    QStringList days;
    for (const auto& entry : m_breakdown) {
        days << dayLabel(entry.first) + QStringLiteral(": ") +
                    PlatformUtils::formatDuration(entry.second);
    }
    setAccessibleDescription(QStringLiteral("Total ") + totalText() + QStringLiteral(". ") +
                             days.join(QStringLiteral(", ")));
    update();
}

QString WeeklyChartWidget::totalText() const {
    return PlatformUtils::formatDuration(m_total);
}

QRect WeeklyChartWidget::plotArea() const {
    return QRect(kPad, kPad + kHeaderHeight + 8, width() - 2 * kPad,
                 height() - 2 * kPad - kHeaderHeight - 8 - kLabelHeight);
}

QRect WeeklyChartWidget::barSlot(int index) const {
    const QRect plot = plotArea();
    const int count = qMax(1, barCount());
    const qreal step = plot.width() / static_cast<qreal>(count);
    const int x = qRound(plot.left() + step * index + (step - kChartBarWidth) / 2);
    return QRect(x, plot.top(), kChartBarWidth, plot.height());
}

QString WeeklyChartWidget::barToolTip(int index) const {
    if (index < 0 || index >= barCount()) {
        return {};
    }
    return PlatformUtils::formatDuration(m_breakdown.at(index).second);
}

bool WeeklyChartWidget::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(e);
        for (int i = 0; i < barCount(); ++i) {
            if (barSlot(i).contains(help->pos())) {
                QToolTip::showText(help->globalPos(), barToolTip(i), this, barSlot(i));
                return true;
            }
        }
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    return QWidget::event(e);
}

void WeeklyChartWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color(kBorder), 1));
    p.setBrush(color(kSurface));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);

    const QRect header(kPad, kPad, width() - 2 * kPad, kHeaderHeight);
    p.setFont(textFont(kSmallText + 1, QFont::DemiBold));
    p.setPen(color(kTextPrimary));
    p.drawText(header, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Last 7 Days"));
    p.setFont(textFont(kSmallText + 1, QFont::Bold));
    p.setPen(color(kAccent));
    p.drawText(header, Qt::AlignVCenter | Qt::AlignRight, totalText());

    const QRect plot = plotArea();
    if (plot.height() <= 0) {
        return;
    }
    const qreal maxY = axisHours(m_breakdown);
    p.setFont(textFont(kTinyText));
    for (int i = 0; i < barCount(); ++i) {
        const QRect slot = barSlot(i);
        p.setPen(Qt::NoPen);
        p.setBrush(color(kSurfaceRaised));
        p.drawRoundedRect(slot, kChartBarRadius, kChartBarRadius);
        const qreal hours = m_breakdown.at(i).second / 3600.0;
        const qreal barHeight = qMin(1.0, hours / maxY) * slot.height();
        if (barHeight > 0) {
            // Rounded at the top only: the bar stands on the axis.
            const QRectF bar(slot.left(), slot.bottom() + 1 - barHeight, slot.width(), barHeight);
            QPainterPath path;
            const qreal r = qMin<qreal>(kChartBarRadius, barHeight);
            path.moveTo(bar.bottomLeft());
            path.lineTo(bar.left(), bar.top() + r);
            path.quadTo(bar.topLeft(), QPointF(bar.left() + r, bar.top()));
            path.lineTo(bar.right() - r, bar.top());
            path.quadTo(bar.topRight(), QPointF(bar.right(), bar.top() + r));
            path.lineTo(bar.bottomRight());
            path.closeSubpath();
            p.setBrush(color(kAccent));
            p.drawPath(path);
        }
        p.setPen(color(kTextMuted));
        p.drawText(QRect(slot.center().x() - 30, plot.bottom() + 4, 60, kLabelHeight),
                   Qt::AlignHCenter | Qt::AlignTop, dayLabel(m_breakdown.at(i).first));
    }
}

} // namespace lumetra
