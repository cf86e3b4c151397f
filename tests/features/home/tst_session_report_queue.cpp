// The reports a session transition queues: nothing leaves before the guard is released, then
// everything in order; who waits for what, and reports that outlive the queue.
#include "features/home/SessionReportQueue.h"
#include "services/sync/SyncRunner.h"
#include "support/TestCoro.h"

#include <QObject>
#include <QTest>
#include <memory>
#include <qcoro/qcorosignal.h>

using namespace lumetra;
using Sync = SessionReportQueue::SyncRequest;

Q_DECLARE_METATYPE(lumetra::SessionReportQueue::SyncRequest)

namespace {

// Holds every report and run until it is opened.
class Gate final : public QObject {
    Q_OBJECT
public:
    bool isOpen = false;
    void open() {
        isOpen = true;
        Q_EMIT opened();
    }
    QCoro::Task<void> pass() {
        if (!isOpen) {
            co_await qCoro(this, &Gate::opened);
        }
    }
Q_SIGNALS:
    void opened();
};

// Every call, as "start 3", "end 3 Lisbon", "sync", "3 done", "sync done" in the order made.
struct Record {
    QStringList calls;
    Gate gate;
};

QCoro::Task<void> report(std::shared_ptr<Record> record, QString what) {
    record->calls << what;
    co_await record->gate.pass();
    record->calls << what + QStringLiteral(" done");
}

class GatedSync final : public SyncRunner {
public:
    explicit GatedSync(std::shared_ptr<Record> record)
        : m_record(std::move(record)) {}
    void start() override {}
    QCoro::Task<void> syncNow() override { return report(m_record, QStringLiteral("sync")); }

private:
    std::shared_ptr<Record> m_record;
};

std::unique_ptr<SessionReportQueue> makeQueue(const std::shared_ptr<Record>& record,
                                              SyncRunner& sync) {
    const auto named = [record](const char* kind) {
        return [record, kind](quint32 key, std::optional<QString> location) {
            return report(record, QStringLiteral("%1 %2%3").arg(
                                      QLatin1StringView(kind), QString::number(key),
                                      location ? QStringLiteral(" ") + *location : QString()));
        };
    };
    return std::make_unique<SessionReportQueue>(SessionReportQueueDependencies{
        .reportStart = named("start"), .reportEnd = named("end"), .sync = sync});
}

QCoro::Task<void> markWhenDone(QCoro::Task<void> task, std::shared_ptr<bool> done) {
    co_await std::move(task);
    *done = true;
}

} // namespace

class SessionReportQueueTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Queued during the transition, sent in order when it is released, each started before
    // the release first waits; the strongest sync request of the transition follows them.
    void releaseSendsInOrderThenTheSync_data() {
        QTest::addColumn<QList<Sync>>("requests");
        QTest::addColumn<bool>("awaitReports");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("syncs");
        QTest::addColumn<bool>("releaseWaits");
        QTest::newRow("no sync") << QList<Sync>{} << true << false << false << true;
        QTest::newRow("detached") << QList<Sync>{Sync::detached} << true << false << true << true;
        QTest::newRow("awaited wins")
            << QList<Sync>{Sync::awaited, Sync::detached} << true << false << true << true;
        QTest::newRow("not awaited")
            << QList<Sync>{Sync::awaited} << false << false << true << false;
        QTest::newRow("failed transition")
            << QList<Sync>{Sync::awaited} << true << true << true << false;
    }
    void releaseSendsInOrderThenTheSync() {
        QFETCH(QList<Sync>, requests);
        QFETCH(bool, awaitReports);
        QFETCH(bool, failed);
        QFETCH(bool, syncs);
        QFETCH(bool, releaseWaits);
        auto record = std::make_shared<Record>();
        GatedSync sync(record);
        auto queue = makeQueue(record, sync);
        bool afterwards = false;
        queue->queueEnd(3, QStringLiteral("Lisbon"));
        queue->queueStart(4, std::nullopt, [&] { afterwards = true; });
        for (const Sync request : requests) {
            queue->requestSync(request);
        }
        QVERIFY(record->calls.isEmpty());

        auto released = std::make_shared<bool>(false);
        auto task = markWhenDone(queue->release(awaitReports, failed), released);
        QStringList sent{QStringLiteral("end 3 Lisbon"), QStringLiteral("start 4")};
        if (syncs) {
            sent << QStringLiteral("sync");
        }
        QCOMPARE(record->calls, sent);
        QCOMPARE(*released, !releaseWaits);
        QVERIFY(!afterwards);

        record->gate.open();
        QTRY_VERIFY(*released);
        QTRY_COMPARE(record->calls.size(), sent.size() * 2);
        QVERIFY(afterwards);
        QVERIFY(record->calls.contains(QStringLiteral("start 4 done")));

        // Released once: the next transition starts empty.
        record->calls.clear();
        test::await(queue->release(true, false));
        QVERIFY(record->calls.isEmpty());
    }

    // The machine that owns the queue may go while its reports wait for the server.
    void reportsOutliveTheQueue() {
        auto record = std::make_shared<Record>();
        GatedSync sync(record);
        auto queue = makeQueue(record, sync);
        int afterwards = 0;
        queue->queueStart(7, std::nullopt, [&] { ++afterwards; });
        queue->queueEnd(7, std::nullopt);
        queue->requestSync(Sync::awaited);
        auto released = std::make_shared<bool>(false);
        auto task = markWhenDone(queue->release(true, false), released);
        queue.reset();

        record->gate.open();
        QTRY_VERIFY(*released);
        QCOMPARE(afterwards, 1);
        QCOMPARE(record->calls,
                 (QStringList{QStringLiteral("start 7"), QStringLiteral("end 7"),
                              QStringLiteral("sync"), QStringLiteral("start 7 done"),
                              QStringLiteral("end 7 done"), QStringLiteral("sync done")}));
    }
};

QTEST_GUILESS_MAIN(SessionReportQueueTest)
#include "tst_session_report_queue.moc"
