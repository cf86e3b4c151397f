#include "SessionReportQueue.h"

#include "core/utils/Detached.h"
#include "services/sync/SyncRunner.h"

#include <algorithm>
#include <utility>

namespace lumetra {

namespace {

QCoro::Task<void> reportThen(QCoro::Task<void> report, std::function<void()> afterwards) {
    co_await std::move(report);
    if (afterwards) {
        afterwards();
    }
}

} // namespace

SessionReportQueue::SessionReportQueue(SessionReportQueueDependencies dependencies)
    : m_deps(std::move(dependencies)) {}

void SessionReportQueue::queueStart(quint32 key, std::optional<QString> location,
                                    std::function<void()> afterwards) {
    m_reports.push_back([report = m_deps.reportStart, key, location = std::move(location),
                         afterwards = std::move(afterwards)] {
        return reportThen(report(key, location), afterwards);
    });
}

void SessionReportQueue::queueEnd(quint32 key, std::optional<QString> location) {
    m_reports.push_back([report = m_deps.reportEnd, key, location = std::move(location)] {
        return report(key, location);
    });
}

void SessionReportQueue::requestSync(SyncRequest request) {
    m_syncRequest = std::max(m_syncRequest, request);
}

QCoro::Task<void> SessionReportQueue::release(bool awaitReports, bool transitionFailed) {
    // Started here, before the first suspension: each marks its session in queue order.
    std::vector<QCoro::Task<void>> reports;
    for (const auto& report : std::exchange(m_reports, {})) {
        reports.push_back(report());
    }
    const SyncRequest sync = std::exchange(m_syncRequest, SyncRequest::none);
    const bool wait = awaitReports && !transitionFailed;
    if (sync == SyncRequest::awaited && wait) {
        reports.push_back(m_deps.sync.syncNow());
    } else if (sync != SyncRequest::none) {
        runDetached(m_deps.sync.syncNow(), QStringLiteral("SyncService.syncNow"));
    }
    if (!wait) {
        for (QCoro::Task<void>& report : reports) {
            runDetached(std::move(report), QStringLiteral("session report"));
        }
        co_return;
    }
    // Nothing of the queue is touched from here on: its owner may be gone when they end.
    for (QCoro::Task<void>& report : reports) {
        co_await std::move(report);
    }
}

} // namespace lumetra
