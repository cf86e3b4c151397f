#include "DayFigures.h"

#include "HomeControllerText.h"
#include "data/api/endpoints/SessionApi.h"

#include <QJsonArray>

namespace lumetra {

using home::log;

DayFigures::DayFigures(DayFiguresDependencies dependencies)
    : m_deps(std::move(dependencies))
    , m_sessions(m_deps.database)
    , m_activities(m_deps.database) {}

QCoro::Task<void> DayFigures::loadStats() {
    const QString who = m_deps.member();
    const qint64 today = co_await m_sessions.totalSecondsToday(who);
    const SessionsDao::WeeklyBreakdown breakdown = co_await m_sessions.weeklyBreakdown(who);
    const qint64 idle = co_await m_sessions.totalIdleSecondsToday(who);
    const qint64 brk = co_await m_sessions.totalBreakSecondsToday(who);
    qint64 week = 0;
    for (const auto& day : breakdown) {
        week += day.second;
    }

    // Read after the awaits: the running part belongs to the state of this moment.
    const std::optional<TrackingStatus> open = m_deps.openSession();
    const qint64 elapsed = m_deps.state.current().elapsedSeconds;
    const auto partOf = [&](TrackingStatus kind) { return open == kind ? elapsed : 0; };
    if (m_deps.state.isMounted()) {
        m_deps.state.change({.todayTotalSeconds = today + partOf(TrackingStatus::running),
                             .weekTotalSeconds = week,
                             .idleSeconds = idle + partOf(TrackingStatus::idle),
                             .breakSeconds = brk + partOf(TrackingStatus::onBreak),
                             .weeklyBreakdown = breakdown});
    }
}

QCoro::Task<void> DayFigures::seedFromServer() {
    std::exception_ptr failure;
    try {
        const QString who = m_deps.member();
        if (m_sessions.hasSessionsToday(who)) {
            log(QStringLiteral("[Seed] Local sessions found for today — skipping server seed."));
            co_return;
        }
        log(QStringLiteral("[Seed] No local sessions today — fetching from server…"));
        const std::shared_ptr<SessionApi> api = m_deps.sessionApi();
        const QJsonArray list = co_await api->syncSessions();
        co_await m_sessions.seedFromServer(list, who);
        log(QStringLiteral("[Seed] Seeded %1 session(s) from server.").arg(list.size()));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        log(QStringLiteral("[Seed] Failed to seed from server: ") + errorText(failure));
    }
}

void DayFigures::loadLatestScreenshot() {
    const std::vector<ActivitiesDao::Activity> recent = m_activities.getRecentScreenshots();
    if (!recent.empty() && recent.front()->thumbnailBase64) {
        m_deps.state.change(
            {.latestScreenshotBase64 = recent.front()->thumbnailBase64->toString()});
    }
}

} // namespace lumetra
