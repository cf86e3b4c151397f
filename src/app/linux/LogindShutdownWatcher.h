#pragma once

#include <QObject>
#include <memory>
#include <qcoro/qcorotask.h>

namespace lumetra {

class DesktopSessionWatcher;
class InhibitorLock;
class LogindConnection;
class ShutdownService;

// The login manager's side of the session's end: its shutdown announcement starts the closing
// sequence within the delay it grants, and while tracking a "shutdown" delay lock makes the
// system wait that long for the session to be closed.
class LogindShutdownWatcher final : public QObject {
    Q_OBJECT

public:
    LogindShutdownWatcher(ShutdownService& shutdown, DesktopSessionWatcher& session,
                          std::shared_ptr<LogindConnection> logind, QObject* parent = nullptr);
    ~LogindShutdownWatcher() override;
    Q_DISABLE_COPY_MOVE(LogindShutdownWatcher)

    // Connects to the login manager (one log line without one).
    QCoro::Task<void> start();
    // Whether a session is open; the delay lock is held only then.
    void setTracking(bool tracking);
    bool holdsLock() const;

private:
    void updateLock();
    QCoro::Task<void> takeLock();

    ShutdownService& m_shutdown;
    DesktopSessionWatcher& m_session;
    std::shared_ptr<LogindConnection> m_logind;
    std::unique_ptr<InhibitorLock> m_lock;
    bool m_watching = false;
    bool m_tracking = false;
    bool m_taking = false;
};

} // namespace lumetra
