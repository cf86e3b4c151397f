#include "LogindShutdownWatcher.h"

#include "app/DesktopSessionWatcher.h"
#include "core/utils/Detached.h"
#include "platform/linux/LogindConnection.h"
#include "services/shutdown/ShutdownService.h"

#include <QDebug>
#include <QPointer>

namespace lumetra {

LogindShutdownWatcher::LogindShutdownWatcher(ShutdownService& shutdown,
                                             DesktopSessionWatcher& session,
                                             std::shared_ptr<LogindConnection> logind,
                                             QObject* parent)
    : QObject(parent)
    , m_shutdown(shutdown)
    , m_session(session)
    , m_logind(std::move(logind)) {
    // The lock goes with the process anyway; letting it go at the end says we are done.
    connect(&m_shutdown, &ShutdownService::finished, this, [this] { m_lock.reset(); });
}

LogindShutdownWatcher::~LogindShutdownWatcher() = default;

bool LogindShutdownWatcher::holdsLock() const {
    return m_lock && m_lock->isHeld();
}

QCoro::Task<void> LogindShutdownWatcher::start() {
    if (!m_logind) {
        co_return;
    }
    QPointer<LogindShutdownWatcher> self(this);
    const std::shared_ptr<LogindConnection> logind = m_logind;
    const bool connected = co_await logind->connectToManager();
    if (!self) {
        co_return;
    }
    if (!connected) {
        qInfo().noquote() << QStringLiteral("[Shutdown] No login manager (%1): a system shutdown "
                                            "ends the agent through its termination signal")
                                 .arg(logind->lastError());
        co_return;
    }
    connect(logind.get(), &LogindConnection::prepareForShutdown, this, [this](bool starting) {
        if (starting) {
            m_session.sessionEnding(QStringLiteral("the system is shutting down"));
        }
    });
    const std::optional<qint64> limit = co_await logind->inhibitDelayMaxMs();
    if (!self) {
        co_return;
    }
    if (limit && *limit > DesktopSessionWatcher::kExitMarginMs) {
        m_session.setBudgetMs(*limit - DesktopSessionWatcher::kExitMarginMs);
    }
    m_watching = true;
    updateLock();
}

void LogindShutdownWatcher::setTracking(bool tracking) {
    m_tracking = tracking;
    updateLock();
}

void LogindShutdownWatcher::updateLock() {
    if (!m_watching || m_shutdown.isShuttingDown()) {
        return;
    }
    if (m_tracking && !holdsLock() && !m_taking) {
        runDetached(takeLock(), QStringLiteral("LogindShutdownWatcher.takeLock"));
    } else if (!m_tracking && holdsLock()) {
        m_lock.reset();
    }
}

QCoro::Task<void> LogindShutdownWatcher::takeLock() {
    m_taking = true;
    QPointer<LogindShutdownWatcher> self(this);
    const std::shared_ptr<LogindConnection> logind = m_logind;
    std::unique_ptr<InhibitorLock> lock = co_await logind->inhibit(
        QStringLiteral("shutdown"), QStringLiteral("Saving the tracked time before shutdown"));
    if (!self) {
        co_return;
    }
    m_taking = false;
    m_lock = std::move(lock);
    if (!m_tracking) {
        m_lock.reset();
    }
}

} // namespace lumetra
