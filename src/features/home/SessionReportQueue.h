#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace lumetra {

class SyncRunner;

struct SessionReportQueueDependencies {
    // The reporter's start and end reports: they never raise.
    std::function<QCoro::Task<void>(quint32 key, std::optional<QString> location)> reportStart;
    std::function<QCoro::Task<void>(quint32 key, std::optional<QString> location)> reportEnd;
    SyncRunner& sync;
};

// What a session transition tells the server, held until the transition's guard is released,
// so that a slow server never swallows the next click. Reports go out in the order queued and
// each marks its session at once, so an end waits for its start; the one synchroniser run asked
// for follows them, so it leaves those sessions to them. A report outlives the queue.
class SessionReportQueue final {
public:
    enum class SyncRequest { none, detached, awaited };

    explicit SessionReportQueue(SessionReportQueueDependencies dependencies);
    Q_DISABLE_COPY_MOVE(SessionReportQueue)

    // afterwards runs once the server has heard of the session (or failed to); it must check
    // for itself that what it touches is still there.
    void queueStart(quint32 key, std::optional<QString> location,
                    std::function<void()> afterwards = {});
    void queueEnd(quint32 key, std::optional<QString> location);
    // The strongest request of a transition wins.
    void requestSync(SyncRequest request);

    // Sends what was queued. The caller waits for the reports and an awaited run only when it
    // asks to and the transition did not fail; otherwise they go on by themselves.
    QCoro::Task<void> release(bool awaitReports, bool transitionFailed);

private:
    SessionReportQueueDependencies m_deps;
    std::vector<std::function<QCoro::Task<void>()>> m_reports;
    SyncRequest m_syncRequest = SyncRequest::none;
};

} // namespace lumetra
