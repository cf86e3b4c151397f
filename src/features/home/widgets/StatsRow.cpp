#include "StatsRow.h"

#include "HomePalette.h"
#include "StatCard.h"

#include <QHBoxLayout>

namespace lumetra {

using namespace home::palette;

StatsRow::StatsRow(HomeActions actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
    , m_work(new StatCard(this))
    , m_idle(new StatCard(this))
    , m_break(new StatCard(this)) {
    m_work->setObjectName(QStringLiteral("workCard"));
    m_idle->setObjectName(QStringLiteral("idleCard"));
    m_break->setObjectName(QStringLiteral("breakCard"));
    m_break->setTappable(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_work, 1);
    row->addWidget(m_idle, 1);
    row->addWidget(m_break, 1);
    connect(m_break, &QAbstractButton::clicked, this, [this] {
        if (m_actions.toggleBreak) {
            m_actions.toggleBreak();
        }
    });
    setState(HomeState{});
}

QString StatsRow::fmt(qint64 seconds) {
    const qint64 s = qMax<qint64>(0, seconds);
    return QStringLiteral("%1h %2m").arg(s / 3600).arg((s % 3600) / 60);
}

void StatsRow::setState(const HomeState& state) {
    const bool onBreak = state.trackingStatus == TrackingStatus::onBreak;
    const bool idle = state.trackingStatus == TrackingStatus::idle;
    m_work->setContent({.label = QStringLiteral("WORK TIME"),
                        .value = fmt(state.todayTotalSeconds),
                        .icon = VectorIcon::Kind::calendar,
                        .color = color(kWork)});
    m_idle->setContent({.label = QStringLiteral("IDLE TIME"),
                        .value = fmt(state.idleSeconds),
                        .icon = VectorIcon::Kind::hourglass,
                        .color = color(kIdle),
                        .pulse = idle,
                        .pulseColor = color(kIdle)});
    m_break->setContent({.label = QStringLiteral("BREAK TIME"),
                         .value = fmt(state.breakSeconds),
                         .icon = VectorIcon::Kind::coffee,
                         .color = color(kBreak),
                         .highlighted = onBreak,
                         .highlightColor = onBreak ? std::optional(color(kBreak)) : std::nullopt,
                         .pulse = onBreak,
                         .pulseColor = onBreak ? std::optional(color(kBreak)) : std::nullopt,
                         .tooltip = onBreak ? QStringLiteral("Click to end break")
                                            : QStringLiteral("Click to start break")});
}

} // namespace lumetra
