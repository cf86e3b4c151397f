// Dashboard figures, seeding an empty day from the server, and the latest screenshot.
#include "HomeController.h"
#include "HomeControllerText.h"
#include "data/api/endpoints/SessionApi.h"

#include <QDebug>
#include <QJsonArray>

namespace lumetra {

using home::log;

QCoro::Task<void> HomeController::loadStats() {
    const auto self = shared_from_this();
    const QString who = member();
    const qint64 today = co_await m_sessions.totalSecondsToday(who);
    const SessionsDao::WeeklyBreakdown breakdown = co_await m_sessions.weeklyBreakdown(who);
    const qint64 idle = co_await m_sessions.totalIdleSecondsToday(who);
    const qint64 brk = co_await m_sessions.totalBreakSecondsToday(who);
    qint64 week = 0;
    for (const auto& day : breakdown) {
        week += day.second;
    }

    // Read after the awaits: the running part belongs to the state of this moment.
    const TrackingStatus status = m_state.trackingStatus;
    const qint64 elapsed = m_state.elapsedSeconds;
    const qint64 workPart = status == TrackingStatus::running && m_workSessionLocalId ? elapsed : 0;
    const qint64 idlePart = status == TrackingStatus::idle && m_idleSessionLocalId ? elapsed : 0;
    const qint64 breakPart =
        status == TrackingStatus::onBreak && m_breakSessionLocalId ? elapsed : 0;
    if (m_mounted) {
        setState({.todayTotalSeconds = today + workPart,
                  .weekTotalSeconds = week,
                  .idleSeconds = idle + idlePart,
                  .breakSeconds = brk + breakPart,
                  .weeklyBreakdown = breakdown});
    }
}

QCoro::Task<void> HomeController::seedFromServer() {
    std::exception_ptr failure;
    try {
        const QString who = member();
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

void HomeController::loadLatestScreenshot() {
    const std::vector<ActivitiesDao::Activity> recent = m_activities.getRecentScreenshots();
    if (!recent.empty() && recent.front()->thumbnailBase64) {
        setState({.latestScreenshotBase64 = recent.front()->thumbnailBase64->toString()});
    }
}

} // namespace lumetra
