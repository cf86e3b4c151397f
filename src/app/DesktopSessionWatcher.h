#pragma once

#include <QObject>
#include <memory>
#include <qcoro/qcorotask.h>

class QSessionManager;

namespace lumetra {

class InhibitorLock;
class LogindConnection;
class ShutdownService;

// Runs the closing sequence when the desktop ends the agent rather than the user: the session
// manager asking to save before logout, a quit request from the platform, or the login manager
// announcing a shutdown. While tracking it holds a "shutdown" delay lock, so the system waits a
// little for the session to be closed; on this path the sequence has only that long.
class DesktopSessionWatcher final : public QObject {
    Q_OBJECT

public:
    // What the desktop grants when nobody says: the login manager's usual delay limit.
    static constexpr qint64 kDefaultBudgetMs = 5000;
    // Kept back from the login manager's limit for the window and the process to go.
    static constexpr qint64 kExitMarginMs = 500;

    DesktopSessionWatcher(ShutdownService& shutdown, std::shared_ptr<LogindConnection> logind,
                          QObject* parent = nullptr);
    ~DesktopSessionWatcher() override;
    Q_DISABLE_COPY_MOVE(DesktopSessionWatcher)

    // Watches the session manager and the application's quit requests at once, then connects to
    // the login manager (one log line without one).
    QCoro::Task<void> start();
    // Whether a session is open; the delay lock is held only then.
    void setTracking(bool tracking);

    qint64 budgetMs() const { return m_budgetMs; }
    bool holdsLock() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sessionEnding(const QString& why);
    void updateLock();
    QCoro::Task<void> takeLock();

    ShutdownService& m_shutdown;
    std::shared_ptr<LogindConnection> m_logind;
    std::unique_ptr<InhibitorLock> m_lock;
    qint64 m_budgetMs = kDefaultBudgetMs;
    bool m_watching = false;
    bool m_tracking = false;
    bool m_taking = false;
};

} // namespace lumetra
