#include "DesktopSessionWatcher.h"

#include "services/shutdown/ShutdownService.h"

#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>

namespace lumetra {

DesktopSessionWatcher::DesktopSessionWatcher(ShutdownService& shutdown, QObject* parent)
    : QObject(parent)
    , m_shutdown(shutdown) {}

DesktopSessionWatcher::~DesktopSessionWatcher() {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

void DesktopSessionWatcher::start() {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
            // The agent starts itself at log-on; the session manager need not restart it.
            manager.setRestartHint(QSessionManager::RestartNever);
            sessionEnding(QStringLiteral("the desktop session is ending"));
        });
    }
    QCoreApplication::instance()->installEventFilter(this);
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
    qInfo().noquote() << QStringLiteral("[Shutdown] Closing because %1").arg(why);
    m_shutdown.requestShutdown(m_budgetMs);
}

} // namespace lumetra
