#pragma once

#include <QObject>

class QSessionManager;

namespace lumetra {

class ShutdownService;

// Runs the closing sequence when the desktop ends the agent rather than the user: the session
// manager asking to save before logout, or a quit request from the platform. The system's own
// announcements (a login manager's shutdown) come in through sessionEnding(), with the time the
// system grants set as the budget.
class DesktopSessionWatcher final : public QObject {
    Q_OBJECT

public:
    // What the desktop grants when nobody says: the login manager's usual delay limit.
    static constexpr qint64 kDefaultBudgetMs = 5000;
    // Kept back from the login manager's limit for the window and the process to go.
    static constexpr qint64 kExitMarginMs = 500;

    explicit DesktopSessionWatcher(ShutdownService& shutdown, QObject* parent = nullptr);
    ~DesktopSessionWatcher() override;
    Q_DISABLE_COPY_MOVE(DesktopSessionWatcher)

    // Watches the session manager and the application's quit requests.
    void start();
    // Starts the closing sequence within the budget, once; `why` goes to the log.
    void sessionEnding(const QString& why);

    qint64 budgetMs() const { return m_budgetMs; }
    void setBudgetMs(qint64 budgetMs) { m_budgetMs = budgetMs; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ShutdownService& m_shutdown;
    qint64 m_budgetMs = kDefaultBudgetMs;
};

} // namespace lumetra
