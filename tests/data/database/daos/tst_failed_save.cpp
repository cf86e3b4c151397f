// A change that cannot reach the disk (the file size limit stands for a full disk) leaves the
// record in memory as it was, and reopening the store agrees with memory.
#include "core/VirtualClock.h"
#include "data/database/LocalDatabase.h"
#include "data/database/StoreError.h"
#include "data/database/daos/ActivitiesDao.h"
#include "data/database/daos/SessionsDao.h"
#include "data/database/daos/WindowLogsDao.h"
#include "support/TestCoro.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

using namespace lumetra;
using test::await;

namespace {

constexpr qint64 kNow = 1765800000000;

enum class Change {
    SessionServerId,
    SessionClosed,
    ActivityUploaded,
    WindowLogUploaded,
    WindowLogExtended
};

// Holds every file of this process to the size it has: each append fails as on a full disk.
class FullDisk final {
public:
    explicit FullDisk(qint64 bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_before);
        rlimit limit = m_before;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        m_ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FullDisk() { setrlimit(RLIMIT_FSIZE, &m_before); }
    Q_DISABLE_COPY_MOVE(FullDisk)
    bool ok() const { return m_ok; }

private:
    rlimit m_before{};
    bool m_ok = false;
};

} // namespace

class FailedSaveTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        open();
    }
    void cleanup() {
        await(m_db->close());
        m_db.reset();
    }

    void changeThatCannotBeWrittenLeavesMemoryAndDiskAsTheyWere_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("box");
        QTest::newRow("session server id") << Change::SessionServerId << "emp_sessions";
        QTest::newRow("session closed") << Change::SessionClosed << "emp_sessions";
        QTest::newRow("screenshot uploaded") << Change::ActivityUploaded << "emp_activities";
        QTest::newRow("window log uploaded") << Change::WindowLogUploaded << "applications_used";
        QTest::newRow("window log extended") << Change::WindowLogExtended << "applications_used";
    }

    void changeThatCannotBeWrittenLeavesMemoryAndDiskAsTheyWere() {
        QFETCH(Change, change);
        QFETCH(QString, box);
        const quint32 key = add(change);
        const QString before = fieldOf(change, key);
        const auto held = heldRecord(change, key);

        {
            const FullDisk full(
                QFileInfo(m_dir->filePath(QStringLiteral("s/") + box + QStringLiteral(".box")))
                    .size());
            QVERIFY(full.ok());
            bool failed = false;
            try {
                await(apply(change, key));
            } catch (const StoreError& e) {
                failed = e.kind() == StoreError::Kind::Io;
            }
            QVERIFY(failed);
            QCOMPARE(fieldOf(change, key), before);
        }
        QVERIFY(heldRecord(change, key) == held); // the same record, still unchanged

        reopen();
        QCOMPARE(fieldOf(change, key), before);

        // With room again the same change lands, in memory and on disk.
        await(apply(change, key));
        const QString after = fieldOf(change, key);
        QVERIFY(after != before);
        reopen();
        QCOMPARE(fieldOf(change, key), after);
    }

    void changesIssuedTogetherAllLand() {
        const quint32 key = add(Change::SessionServerId);
        const auto record = sessions().getSessionById(key);
        auto first = sessions().setServerSessionId(key, QStringLiteral("77"));
        auto second = sessions().closeSession(key, QDateTime::fromMSecsSinceEpoch(kNow + 60000));
        // A write the worker finished before it was awaited shows at once; the later change never
        // shows without the earlier one, whichever of them resumes first.
        QVERIFY(!record->endTimeMs || record->serverSessionId);
        await(std::move(first));
        QVERIFY(!record->endTimeMs || record->serverSessionId);
        await(std::move(second));
        QCOMPARE(record->serverSessionId, std::optional<QString>(QStringLiteral("77")));
        QCOMPARE(record->durationSeconds, 60);
        reopen();
        const auto reread = sessions().getSessionById(key);
        QCOMPARE(reread->serverSessionId, std::optional<QString>(QStringLiteral("77")));
        QCOMPARE(reread->durationSeconds, 60);
    }

private:
    SessionsDao& sessions() { return m_db->sessionsDao(); }
    ActivitiesDao& activities() { return m_db->activitiesDao(); }
    WindowLogsDao& logs() { return m_db->windowLogsDao(); }

    void open() {
        m_db = std::make_unique<LocalDatabase>(m_dir->filePath(QStringLiteral("s")), m_clock);
        await(m_db->initialize());
    }
    void reopen() {
        await(m_db->close());
        m_db.reset();
        open();
    }

    quint32 add(Change change) {
        switch (change) {
        case Change::SessionServerId:
        case Change::SessionClosed: {
            auto s =
                std::make_shared<EmpSessionModel>(kNow, QStringLiteral("emp-1"), std::nullopt,
                                                  QStringLiteral("WORK"), kNow, std::nullopt, kNow);
            return await(sessions().insertSession(s));
        }
        case Change::ActivityUploaded: {
            auto a = std::make_shared<EmpActivityModel>();
            a->member = QStringLiteral("emp-1");
            a->activityType = QStringLiteral("SCREENSHOT");
            a->imageBase64 = QStringLiteral("iVBORw0KGgo=");
            a->timestampMs = kNow;
            a->createdAtMs = kNow;
            return await(activities().insertActivity(a));
        }
        case Change::WindowLogUploaded:
        case Change::WindowLogExtended: {
            auto w = std::make_shared<ApplicationsUsedModel>();
            w->member = QStringLiteral("emp-1");
            w->appTitle = QStringLiteral("editor");
            w->startTimeMs = kNow;
            w->endTimeMs = kNow + 1000;
            w->createdAtMs = kNow;
            return await(logs().insertWindowLog(w));
        }
        }
        return 0;
    }

    QCoro::Task<void> apply(Change change, quint32 key) {
        switch (change) {
        case Change::SessionServerId:
            return sessions().setServerSessionId(key, QStringLiteral("41"));
        case Change::SessionClosed:
            return sessions().closeSession(key, QDateTime::fromMSecsSinceEpoch(kNow + 90000));
        case Change::ActivityUploaded:
            return activities().markSynced(key);
        case Change::WindowLogExtended:
            return logs().extendTo(key, kNow + 61000);
        case Change::WindowLogUploaded:
            break;
        }
        return logs().markSynced(key);
    }

    std::shared_ptr<StoredObject> heldRecord(Change change, quint32 key) {
        switch (change) {
        case Change::SessionServerId:
        case Change::SessionClosed:
            return sessions().getSessionById(key);
        case Change::ActivityUploaded:
            return activities().box().get(key);
        case Change::WindowLogUploaded:
        case Change::WindowLogExtended:
            break;
        }
        return logs().box().get(key);
    }

    // The changed field as text, read from the record the box holds.
    QString fieldOf(Change change, quint32 key) {
        switch (change) {
        case Change::SessionServerId:
            return sessions().getSessionById(key)->serverSessionId.value_or(QStringLiteral("none"));
        case Change::SessionClosed: {
            const auto s = sessions().getSessionById(key);
            return QStringLiteral("%1/%2/%3")
                .arg(s->endTimeMs.value_or(-1))
                .arg(s->durationSeconds)
                .arg(s->updatedAtMs);
        }
        case Change::ActivityUploaded:
            return QString::number(activities().box().get(key)->synced);
        case Change::WindowLogExtended: {
            const auto w = logs().box().get(key);
            return QStringLiteral("%1/%2").arg(w->endTimeMs.value_or(-1)).arg(w->durationSeconds);
        }
        case Change::WindowLogUploaded:
            break;
        }
        return QString::number(logs().box().get(key)->synced);
    }

    VirtualClock m_clock{kNow};
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LocalDatabase> m_db;
};

QTEST_GUILESS_MAIN(FailedSaveTest)
#include "tst_failed_save.moc"
