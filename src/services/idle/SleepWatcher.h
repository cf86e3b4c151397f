#pragma once

#include "SleepNotice.h"

#include <QObject>
#include <memory>
#include <qcoro/qcorotask.h>

namespace lumetra {

class InhibitorLock;
class LogindConnection;

// Keeps a night of suspend from being booked as work. While a session is open it holds a
// "sleep" delay lock, so the machine waits before it sleeps; when sleep comes during a work
// session it asks the idle detector to declare the user idle at once and lets the machine go
// once the tracking controller has written the change. Without a login manager it says so once
// and the agent tracks as before.
class SleepWatcher final : public SleepNotice {
    Q_OBJECT

public:
    explicit SleepWatcher(std::shared_ptr<LogindConnection> logind, QObject* parent = nullptr);
    ~SleepWatcher() override;
    Q_DISABLE_COPY_MOVE(SleepWatcher)

    // Connects to the login manager; the one log line when there is none.
    QCoro::Task<void> start();

    // Told by the tracking controller on every status change: whether a WORK session is open,
    // and whether any session is. A work session that closed after aboutToSleep is the
    // controller's write being done.
    void setSessionState(bool workOpen, bool anyOpen);

    bool isWatching() const { return m_watching; }
    bool holdsLock() const;

private:
    void onPrepareForSleep(bool start);
    void updateLock();
    QCoro::Task<void> takeLock();
    void releaseLock();

    std::shared_ptr<LogindConnection> m_logind;
    std::unique_ptr<InhibitorLock> m_lock;
    bool m_watching = false;
    bool m_workOpen = false;
    bool m_anyOpen = false;
    bool m_sleeping = false;
    // Waiting for the controller to close the work session before the machine may sleep.
    bool m_awaitingWrite = false;
    bool m_taking = false;
};

} // namespace lumetra
