#include "StartupHooks.h"

#include "AppIdentity.h"
#include "data/database/LocalDatabase.h"

#include <QDebug>
#include <QMessageBox>
#include <QWidget>
#include <qcoro/qcorosignal.h>

namespace lumetra {

QCoro::Task<void> StartupHooks::nothing() {
    co_return;
}

QCoro::Task<void> StartupHooks::defaultOpenStore() {
    co_await LocalDatabase::instance().initialize();
}

QWidget* StartupHooks::defaultFirstScreen(RootNavigator&) {
    auto* screen = new QWidget;
    screen->setObjectName(QStringLiteral("firstScreen"));
    return screen;
}

QCoro::Task<void> StartupHooks::defaultPresentFailure(QString message) {
    // The same words on stderr, for whoever starts the agent from a terminal or a log.
    qCritical().noquote() << QStringLiteral("[Startup] ") + message.simplified();
    QMessageBox box(QMessageBox::Critical, AppIdentity::displayName(), message, QMessageBox::Ok);
    box.open();
    co_await qCoro(&box, &QMessageBox::finished);
}

} // namespace lumetra
