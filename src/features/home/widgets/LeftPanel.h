#pragma once

#include "features/home/HomeActions.h"
#include "features/home/HomeState.h"

#include <QWidget>

namespace lumetra {

class NoticeBanner;
class ScreenshotPreview;
class SessionTimerWidget;
class StatsRow;
class WeeklyChartWidget;

// The home screen's left column: figures, the session timer, the latest screenshot and the
// seven-day chart.
class LeftPanel final : public QWidget {
    Q_OBJECT

public:
    explicit LeftPanel(const HomeActions& actions, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(LeftPanel)

    void setState(const HomeState& state);

    StatsRow* stats() const { return m_stats; }
    SessionTimerWidget* timer() const { return m_timer; }
    NoticeBanner* notice() const { return m_notice; }
    ScreenshotPreview* preview() const { return m_preview; }
    WeeklyChartWidget* chart() const { return m_chart; }

private:
    StatsRow* m_stats;
    SessionTimerWidget* m_timer;
    NoticeBanner* m_notice;
    ScreenshotPreview* m_preview;
    WeeklyChartWidget* m_chart;
};

} // namespace lumetra
