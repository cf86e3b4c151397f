#pragma once

#include "features/home/HomeActions.h"
#include "features/home/HomeState.h"

#include <QWidget>

namespace lumetra {

class StatCard;

// Today's work, idle and break time side by side; the break card starts and ends a break.
class StatsRow final : public QWidget {
    Q_OBJECT

public:
    explicit StatsRow(HomeActions actions, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(StatsRow)

    void setState(const HomeState& state);
    // "1h 2m": whole hours and minutes, no leading zeros, no seconds.
    static QString fmt(qint64 seconds);

    StatCard* workCard() const { return m_work; }
    StatCard* idleCard() const { return m_idle; }
    StatCard* breakCard() const { return m_break; }

private:
    HomeActions m_actions;
    StatCard* m_work;
    StatCard* m_idle;
    StatCard* m_break;
};

} // namespace lumetra
