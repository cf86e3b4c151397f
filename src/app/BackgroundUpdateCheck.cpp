#include "BackgroundUpdateCheck.h"

#include "core/Clock.h"
#include "platform/NetworkConnectivity.h"

#include <QDebug>
#include <exception>

namespace lumetra {

namespace {

void logFailure(const QString& error) {
    qInfo().noquote() << QStringLiteral("[Updater] Background check error: ") + error;
}

} // namespace

BackgroundUpdateCheck::BackgroundUpdateCheck(Clock& clock, NetworkConnectivity& connectivity,
                                             CheckForUpdates checkForUpdates, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_connectivity(connectivity)
    , m_checkForUpdates(std::move(checkForUpdates)) {}

void BackgroundUpdateCheck::checkForUpdatesInBackground() {
    // The returned task is not kept: it finishes on its own and catches its own errors.
    m_clock.singleShot(kDelayMs, this, [this] { runCheck(); });
}

QCoro::Task<void> BackgroundUpdateCheck::runCheck() {
    // The frame keeps its own copy of the hook: this object may go while the check runs, and
    // nothing below touches it after the first suspension.
    const CheckForUpdates check = m_checkForUpdates;
    try {
        if (!m_connectivity.isConnected()) {
            co_return;
        }
        co_await check();
    } catch (const std::exception& e) {
        logFailure(QString::fromUtf8(e.what()));
    } catch (...) {
        logFailure(QStringLiteral("unknown error"));
    }
}

} // namespace lumetra
