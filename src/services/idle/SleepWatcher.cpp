#include "SleepWatcher.h"

#include "core/utils/Detached.h"
#include "platform/linux/LogindConnection.h"

#include <QDebug>
#include <QPointer>

namespace lumetra {

namespace {

void log(const QString& line) {
    qInfo().noquote() << QStringLiteral("[Sleep] ") + line;
}

} // namespace

SleepWatcher::SleepWatcher(std::shared_ptr<LogindConnection> logind, QObject* parent)
    : SleepNotice(parent)
    , m_logind(std::move(logind)) {}

SleepWatcher::~SleepWatcher() = default;

bool SleepWatcher::holdsLock() const {
    return m_lock && m_lock->isHeld();
}

QCoro::Task<void> SleepWatcher::start() {
    if (m_watching || !m_logind) {
        co_return;
    }
    QPointer<SleepWatcher> self(this);
    const std::shared_ptr<LogindConnection> logind = m_logind;
    const bool connected = co_await logind->connectToManager();
    if (!self) {
        co_return;
    }
    if (!connected) {
        log(QStringLiteral("No login manager (%1): a suspended computer keeps the work session "
                           "open")
                .arg(logind->lastError()));
        co_return;
    }
    m_watching = true;
    connect(logind.get(), &LogindConnection::prepareForSleep, this,
            &SleepWatcher::onPrepareForSleep);
    updateLock();
}

void SleepWatcher::setSessionState(bool workOpen, bool anyOpen) {
    m_workOpen = workOpen;
    m_anyOpen = anyOpen;
    if (m_awaitingWrite && !workOpen) {
        // The work session is closed and the idle one written: the machine may sleep now.
        m_awaitingWrite = false;
        releaseLock();
        return;
    }
    updateLock();
}

void SleepWatcher::onPrepareForSleep(bool start) {
    m_sleeping = start;
    if (start) {
        if (m_workOpen) {
            m_awaitingWrite = true;
            log(QStringLiteral("The computer is going to sleep: the work session ends here"));
            Q_EMIT aboutToSleep();
            return;
        }
        // A break, an idle session or nothing open: the machine need not wait for us.
        releaseLock();
        return;
    }
    m_awaitingWrite = false;
    // A lock still held from before the sleep (the write never came) is stale now.
    releaseLock();
    updateLock();
}

void SleepWatcher::updateLock() {
    if (!m_watching || m_sleeping || m_awaitingWrite) {
        return;
    }
    if (m_anyOpen && !holdsLock() && !m_taking) {
        runDetached(takeLock(), QStringLiteral("SleepWatcher.takeLock"));
    } else if (!m_anyOpen && holdsLock()) {
        releaseLock();
    }
}

QCoro::Task<void> SleepWatcher::takeLock() {
    m_taking = true;
    QPointer<SleepWatcher> self(this);
    const std::shared_ptr<LogindConnection> logind = m_logind;
    std::unique_ptr<InhibitorLock> lock = co_await logind->inhibit(
        QStringLiteral("sleep"), QStringLiteral("Closing the work session before sleep"));
    if (!self) {
        co_return;
    }
    m_taking = false;
    m_lock = std::move(lock);
    // The session may have closed, or sleep begun, while we asked.
    if (!m_anyOpen || m_sleeping) {
        releaseLock();
    }
}

void SleepWatcher::releaseLock() {
    m_lock.reset();
}

} // namespace lumetra
