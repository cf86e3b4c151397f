#include "DesktopSessionWatcher.h"

#include "core/utils/Detached.h"
#include "platform/linux/LogindConnection.h"
#include "services/shutdown/ShutdownService.h"

#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QSessionManager>

namespace lumetra {

namespace {

void log(const QString& line) {
    qInfo().noquote() << QStringLiteral("[Shutdown] ") + line;
}

} // namespace

DesktopSessionWatcher::DesktopSessionWatcher(ShutdownService& shutdown,
                                             std::shared_ptr<LogindConnection> logind,
                                             QObject* parent)
    : QObject(parent)
    , m_shutdown(shutdown)
    , m_logind(std::move(logind)) {
    // The lock goes with the process anyway; letting it go at the end says we are done.
    connect(&m_shutdown, &ShutdownService::finished, this, [this] { m_lock.reset(); });
}

DesktopSessionWatcher::~DesktopSessionWatcher() {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

bool DesktopSessionWatcher::holdsLock() const {
    return m_lock && m_lock->isHeld();
}

QCoro::Task<void> DesktopSessionWatcher::start() {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
            // The agent starts itself at log-on; the session manager need not restart it.
            manager.setRestartHint(QSessionManager::RestartNever);
            sessionEnding(QStringLiteral("the desktop session is ending"));
        });
    }
    QCoreApplication::instance()->installEventFilter(this);

    if (!m_logind) {
        co_return;
    }
    QPointer<DesktopSessionWatcher> self(this);
    const std::shared_ptr<LogindConnection> logind = m_logind;
    const bool connected = co_await logind->connectToManager();
    if (!self) {
        co_return;
    }
    if (!connected) {
        log(QStringLiteral("No login manager (%1): a system shutdown ends the agent through its "
                           "termination signal")
                .arg(logind->lastError()));
        co_return;
    }
    connect(logind.get(), &LogindConnection::prepareForShutdown, this, [this](bool starting) {
        if (starting) {
            sessionEnding(QStringLiteral("the system is shutting down"));
        }
    });
    const std::optional<qint64> limit = co_await logind->inhibitDelayMaxMs();
    if (!self) {
        co_return;
    }
    if (limit && *limit > kExitMarginMs) {
        m_budgetMs = *limit - kExitMarginMs;
    }
    m_watching = true;
    updateLock();
}

void DesktopSessionWatcher::setTracking(bool tracking) {
    m_tracking = tracking;
    updateLock();
}

bool DesktopSessionWatcher::eventFilter(QObject* watched, QEvent* event) {
    // A quit from the platform or anyone else goes through the closing sequence, which ends the
    // loop itself when it is done.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
        event->ignore();
        sessionEnding(QStringLiteral("the application was asked to quit"));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void DesktopSessionWatcher::sessionEnding(const QString& why) {
    if (m_shutdown.isShuttingDown()) {
        return;
    }
    log(QStringLiteral("Closing because %1").arg(why));
    m_shutdown.requestShutdown(m_budgetMs);
}

void DesktopSessionWatcher::updateLock() {
    if (!m_watching || m_shutdown.isShuttingDown()) {
        return;
    }
    if (m_tracking && !holdsLock() && !m_taking) {
        runDetached(takeLock(), QStringLiteral("DesktopSessionWatcher.takeLock"));
    } else if (!m_tracking && holdsLock()) {
        m_lock.reset();
    }
}

QCoro::Task<void> DesktopSessionWatcher::takeLock() {
    m_taking = true;
    QPointer<DesktopSessionWatcher> self(this);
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
