#include "LeftPanel.h"

#include "HomePalette.h"
#include "NoticeBanner.h"
#include "ScreenshotPreview.h"
#include "SessionTimerWidget.h"
#include "StatsRow.h"
#include "WeeklyChartWidget.h"

#include <QVBoxLayout>

namespace lumetra {

LeftPanel::LeftPanel(const HomeActions& actions, QWidget* parent)
    : QWidget(parent)
    , m_stats(new StatsRow(actions, this))
    , m_timer(new SessionTimerWidget(actions.stopSession, this))
    , m_notice(new NoticeBanner(this))
    , m_preview(new ScreenshotPreview(this))
    , m_chart(new WeeklyChartWidget(this)) {
    setObjectName(QStringLiteral("leftPanel"));
    setFixedWidth(home::palette::kLeftPanelWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(m_stats);
    column->addWidget(m_timer);
    column->addWidget(m_notice);
    column->addWidget(m_preview, 3);
    column->addWidget(m_chart, 2);
    m_notice->hide();
}

void LeftPanel::setState(const HomeState& state) {
    m_stats->setState(state);
    m_timer->setState(state);
    // The notice concerns what tracking would do, so it shows while tracking.
    const bool notice = state.notice.has_value() && isTracking(state.trackingStatus);
    m_notice->setText(state.notice.value_or(QString()));
    m_notice->setVisible(notice);
    m_preview->setThumbnail(state.latestScreenshotBase64);
    m_chart->setData(state.weeklyBreakdown, state.weekTotalSeconds);
}

} // namespace lumetra
