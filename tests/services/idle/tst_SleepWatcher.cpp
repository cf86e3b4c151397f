// Sleep is not work: against a stand-in login manager on the test bus, the watcher holds its
// delay lock while a session is open, turns a suspend during work into idle at once, and lets
// the machine go only after the idle session is written.
#include "core/VirtualClock.h"
#include "platform/fake/FakeIdleTimeReader.h"
#include "platform/linux/LogindConnection.h"
#include "services/idle/IdleDetectionService.h"
#include "services/idle/SleepWatcher.h"
#include "support/BusThread.h"
#include "support/LogCapture.h"
#include "support/RecordingNotificationService.h"
#include "support/TestCoro.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QMutex>
#include <QTest>
#include <poll.h>
#include <unistd.h>

using namespace lumetra;
using lumetra::test::LogCapture;

namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");

// Stands in for logind: hands out delay locks as pipes and can tell which are still held.
class FakeLogind final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
    Q_PROPERTY(qulonglong InhibitDelayMaxUSec READ delayMax)

public:
    struct Lock {
        QString what;
        QString who;
        QString mode;
        int readEnd = -1;
    };

    ~FakeLogind() override {
        for (const Lock& lock : m_locks) {
            ::close(lock.readEnd);
        }
    }
    qulonglong delayMax() const { return 5'000'000; }

    // Locks of this kind whose holder has not closed them yet.
    int held(const QString& what) const {
        const QMutexLocker guard(&m_mutex);
        int count = 0;
        for (const Lock& lock : m_locks) {
            pollfd p{lock.readEnd, POLLIN, 0};
            const bool closed = ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLIN)) != 0;
            count += (lock.what == what && !closed) ? 1 : 0;
        }
        return count;
    }
    QList<Lock> locks() const {
        const QMutexLocker guard(&m_mutex);
        return m_locks;
    }

public Q_SLOTS:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode) {
        Q_UNUSED(why)
        int ends[2] = {-1, -1};
        if (::pipe(ends) != 0) {
            return {};
        }
        {
            const QMutexLocker guard(&m_mutex);
            m_locks << Lock{what, who, mode, ends[0]};
        }
        QDBusUnixFileDescriptor handed(ends[1]);
        ::close(ends[1]);
        return handed;
    }

private:
    mutable QMutex m_mutex;
    QList<Lock> m_locks;
};

struct Fixture {
    test::BusThread bus;
    FakeLogind* logind = nullptr;
    VirtualClock clock{1'700'000'000'000};
    std::shared_ptr<FakeIdleTimeReader::Script> script =
        std::make_shared<FakeIdleTimeReader::Script>();
    test::RecordingNotificationService notifications;
    std::unique_ptr<IdleDetectionService> detector;
    std::unique_ptr<SleepWatcher> watcher;
    // The stand-in controller's record of sessions: type and start time.
    QStringList sessions;
    QString status = QStringLiteral("stopped");

    explicit Fixture(bool withLogind) {
        if (withLogind) {
            logind = bus.start<FakeLogind>(kLogind, kPath);
        }
        // The test session's bus plays the system bus on a connection of its own.
        auto connection = std::make_shared<LogindConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("system")));
        watcher = std::make_unique<SleepWatcher>(connection);
        detector = std::make_unique<IdleDetectionService>(
            clock, [this] { return std::make_unique<FakeIdleTimeReader>(script); }, notifications,
            [this](IdleState state) { onIdleState(state); });
        QObject::connect(watcher.get(), &SleepWatcher::aboutToSleep, detector.get(),
                         &IdleDetectionService::enterIdleForSleep);
    }
    ~Fixture() { QDBusConnection::disconnectFromBus(QStringLiteral("system")); }

    // What the tracking controller does: close WORK and open IDLE on the same task (or the way
    // back), then publish the status, which it passes on to the watcher.
    void onIdleState(IdleState state) {
        if (state == IdleState::idle && status == QStringLiteral("running")) {
            sessions << QStringLiteral("WORK end %1").arg(clock.nowMs());
            sessions << QStringLiteral("IDLE start %1 task 7").arg(clock.nowMs());
            // The store write is under way: the machine must still be waiting.
            lockHeldDuringWrite = logind == nullptr || logind->held(QStringLiteral("sleep")) == 1;
            publish(QStringLiteral("idle"));
        } else if (state == IdleState::active && status == QStringLiteral("idle")) {
            sessions << QStringLiteral("IDLE end %1").arg(clock.nowMs());
            sessions << QStringLiteral("WORK start %1 task 7").arg(clock.nowMs());
            publish(QStringLiteral("running"));
        }
    }
    void publish(const QString& next) {
        status = next;
        watcher->setSessionState(status == QStringLiteral("running"),
                                 status != QStringLiteral("stopped"));
    }
    void startWork() {
        test::await(detector->start());
        publish(QStringLiteral("running"));
    }
    void prepareForSleep(bool start) {
        bus.run([this, start] {
            QDBusMessage signal =
                QDBusMessage::createSignal(kPath, QStringLiteral("org.freedesktop.login1.Manager"),
                                           QStringLiteral("PrepareForSleep"));
            signal << start;
            bus.connection().send(signal);
        });
    }
    int held() const { return logind->held(QStringLiteral("sleep")); }

    bool lockHeldDuringWrite = false;
};

} // namespace

class SleepWatcherTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void suspendDuringWorkBecomesIdle();
    void breakIsLeftAlone();
    void noLoginManager();
};

void SleepWatcherTest::suspendDuringWorkBecomesIdle() {
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs the test session's bus");
    Fixture f(true);
    QVERIFY(f.bus.registered());
    test::await(f.watcher->start());
    QVERIFY(f.watcher->isWatching());
    QCOMPARE(f.held(), 0);

    f.startWork();
    QTRY_COMPARE(f.held(), 1);
    const FakeLogind::Lock lock = f.logind->locks().front();
    QCOMPARE(lock.mode, QStringLiteral("delay"));
    QCOMPARE(lock.who, QStringLiteral("Lumetra Time Tracking Agent"));

    // Fifteen minutes of work, then the lid closes.
    f.script->idleMs = 0;
    f.clock.advance(15 * 60 * 1000);
    const qint64 sleepAt = f.clock.nowMs();
    LogCapture log;
    f.prepareForSleep(true);
    QTRY_COMPARE(f.status, QStringLiteral("idle"));
    QCOMPARE(f.sessions, (QStringList{QStringLiteral("WORK end %1").arg(sleepAt),
                                      QStringLiteral("IDLE start %1 task 7").arg(sleepAt)}));
    QVERIFY(f.lockHeldDuringWrite);
    QTRY_COMPARE(f.held(), 0);
    // Nobody is there to read a notice.
    QVERIFY(f.notifications.shown.isEmpty());
    QCOMPARE(f.detector->currentState(), IdleState::idle);
    QCOMPARE(log.count(QStringLiteral(
                 "[Sleep] The computer is going to sleep: the work session ends here")),
             1);

    // Eight hours later the machine wakes: the lock is taken again for the idle session, and
    // the first poll that sees input brings the work back on the same task.
    const qint64 wakeAt = sleepAt + 8 * 3600 * 1000;
    f.clock.setNowMs(wakeAt);
    f.prepareForSleep(false);
    QTRY_COMPARE(f.held(), 1);
    f.script->idleMs = 2000;
    f.clock.advance(IdleDetectionService::kPollIntervalMs);
    QCOMPARE(f.status, QStringLiteral("running"));
    // The poll that was due during the night runs on waking.
    QCOMPARE(f.sessions.mid(2), (QStringList{QStringLiteral("IDLE end %1").arg(wakeAt),
                                             QStringLiteral("WORK start %1 task 7").arg(wakeAt)}));
    QCOMPARE(f.notifications.shown.size(), 1);

    // Stopping lets go of the lock.
    f.detector->stop();
    f.publish(QStringLiteral("stopped"));
    QTRY_COMPARE(f.held(), 0);
}

void SleepWatcherTest::breakIsLeftAlone() {
    Fixture f(true);
    test::await(f.watcher->start());
    f.startWork();
    QTRY_COMPARE(f.held(), 1);
    // A break: the detector stops, a BREAK session is open.
    f.detector->stop();
    f.publish(QStringLiteral("onBreak"));
    f.prepareForSleep(true);
    QTRY_COMPARE(f.held(), 0);
    QCOMPARE(f.status, QStringLiteral("onBreak"));
    QVERIFY(f.sessions.isEmpty());
    f.prepareForSleep(false);
    QTRY_COMPARE(f.held(), 1);
}

void SleepWatcherTest::noLoginManager() {
    LogCapture log;
    Fixture f(false);
    test::await(f.watcher->start());
    QVERIFY(!f.watcher->isWatching());
    const QStringList lines = log.lines().filter(QStringLiteral("[Sleep] "));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.front().startsWith(QStringLiteral("[Sleep] No login manager (")) &&
                 lines.front().endsWith(
                     QStringLiteral("): a suspended computer keeps the work session open")),
             qPrintable(lines.front()));
    // Tracking goes on as before.
    f.startWork();
    QVERIFY(!f.watcher->holdsLock());
}

QTEST_GUILESS_MAIN(SleepWatcherTest)
#include "tst_SleepWatcher.moc"
