// The screenshot and window-log stores: what they offer for upload, show, and purge.
#include "core/VirtualClock.h"
#include "data/database/BoxFile.h"
#include "data/database/Frame.h"
#include "data/database/LocalDatabase.h"
#include "data/database/daos/ActivitiesDao.h"
#include "data/database/daos/WindowLogsDao.h"
#include "data/database/models/EmpActivityModelAdapter.h"
#include "support/LogCapture.h"
#include "support/TestCoro.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <random>

using namespace lumetra;
using test::await;

namespace {

constexpr qint64 kDay = 86400000;
constexpr qint64 kNow = 1765800000000;

std::vector<qint64> shuffled(qint64 from, int count) {
    std::vector<qint64> v(static_cast<size_t>(count));
    std::iota(v.begin(), v.end(), from);
    std::shuffle(v.begin(), v.end(), std::mt19937(11));
    return v;
}

} // namespace

class ActivityWindowDaosTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_db = std::make_unique<LocalDatabase>(m_dir->filePath(QStringLiteral("s")), m_clock);
        await(m_db->initialize());
    }
    void cleanup() {
        await(m_db->close());
        m_db.reset();
    }

    void unsyncedActivitiesAreTheFiveOldest() {
        for (qint64 t : shuffled(100, 12)) {
            addActivity(t, 0);
        }
        addActivity(1, 1); // already uploaded
        QList<qint64> times;
        for (const auto& a : activities().getUnsyncedActivities()) {
            times << a->timestampMs;
        }
        QCOMPARE(times, (QList<qint64>{100, 101, 102, 103, 104}));
    }

    void recentScreenshotIsTheNewestWhateverItsSyncState() {
        QVERIFY(activities().getRecentScreenshots().empty());
        addActivity(300, 0);
        addActivity(500, 1);
        addActivity(400, 0);
        addActivity(900, 0, QStringLiteral("OTHER"));
        const auto recent = activities().getRecentScreenshots();
        QCOMPARE(recent.size(), size_t(1));
        QCOMPARE(recent[0]->timestampMs, 500);
    }

    void windowLogsWithoutAnEndAreNeverOffered() {
        addLog(10, std::nullopt, 0); // open for a long time
        for (qint64 t : shuffled(100, 12)) {
            addLog(t, t + 5, 0);
        }
        addLog(50, 60, 1);
        QList<qint64> starts;
        for (const auto& w : logs().getUnsyncedLogs()) {
            starts << w->startTimeMs;
        }
        QCOMPARE(starts, (QList<qint64>{100, 101, 102, 103, 104, 105, 106, 107, 108, 109}));
    }

    void markSyncedChangesOnlyTheFlagAndIgnoresMissingKeys() {
        const quint32 a = addActivity(100, 0);
        const quint32 w = addLog(100, 200, 0);
        await(activities().markSynced(a));
        await(logs().markSynced(w));
        await(activities().box().remove(a));
        await(activities().markSynced(a));
        await(logs().markSynced(4242));
        await(m_db->close());
        m_db = std::make_unique<LocalDatabase>(m_dir->filePath(QStringLiteral("s")), m_clock);
        await(m_db->initialize());
        QCOMPARE(activities().box().length(), 0);
        const auto log = logs().box().get(w);
        QCOMPARE(log->synced, 1);
        QCOMPARE(log->endTimeMs, std::optional<qint64>(200));
        QCOMPARE(log->appTitle, QStringLiteral("editor"));
    }

    void purgeRemovesOnlyUploadedRecordsOlderThan45Days() {
        addActivity(0, 1, QStringLiteral("SCREENSHOT"), kNow - 46 * kDay);
        const quint32 oldUnsynced =
            addActivity(0, 0, QStringLiteral("SCREENSHOT"), kNow - 46 * kDay);
        const quint32 youngSynced =
            addActivity(0, 1, QStringLiteral("SCREENSHOT"), kNow - 44 * kDay);
        await(activities().purgeSyncedOlderThan());
        QCOMPARE(activities().box().keys(), (QList<quint32>{oldUnsynced, youngSynced}));

        addLog(0, 1, 1, kNow - 46 * kDay);
        const quint32 keptLog = addLog(0, 1, 0, kNow - 46 * kDay);
        await(logs().purgeSyncedOlderThan());
        QCOMPARE(logs().box().keys(), (QList<quint32>{keptLog}));
    }

    void screenshotImageStaysInTheFileAndFollowsItsFrame() {
        QByteArray image;
        for (int i = 0; image.size() < 300000; ++i) {
            image += QByteArray::number(i * 7919, 36) + '+';
        }
        auto shot = std::make_shared<EmpActivityModel>();
        shot->member = QStringLiteral("emp-1");
        shot->sessionLocalId = 3;
        shot->activityType = QStringLiteral("SCREENSHOT");
        shot->imageBase64 = HeldText::fromUtf8(image);
        shot->thumbnailBase64 = QStringLiteral("dGh1bWI=");
        shot->timestampMs = 100;
        shot->createdAtMs = kNow;
        QList<quint32> others{addActivity(1, 0)};
        const quint32 key = await(activities().insertActivity(shot));
        for (int i = 0; i < 70; ++i) {
            others << addActivity(200 + i, 0);
        }
        QVERIFY(shot->imageBase64.isInFile());
        QCOMPARE(shot->imageBase64.size(), image.size());
        QCOMPARE(shot->thumbnailBase64->utf8(), QByteArray("dGh1bWI="));
        QCOMPARE(await(activities().readImage(shot)), image);

        // Marking it uploaded writes the whole record again, its image taken from the file.
        await(activities().markSynced(key));
        QCOMPARE(shot->synced, 1);
        QVERIFY(shot->imageBase64.isInFile());
        const QString path = m_dir->filePath(
            QStringLiteral("s/") + BoxFile::dataFileName(QStringLiteral("emp_activities")));
        const qint64 before = QFileInfo(path).size();

        // Enough deletions for a compaction: the frame moves to the start of a new file.
        await(activities().box().deleteAll(others));
        QVERIFY(QFileInfo(path).size() < before);
        QCOMPARE(await(activities().readImage(shot)), image);

        // The file holds just that frame, byte for byte what the record encodes to in full.
        auto whole = std::make_shared<EmpActivityModel>();
        whole->member = shot->member;
        whole->sessionLocalId = shot->sessionLocalId;
        whole->activityType = shot->activityType;
        whole->imageBase64 = HeldText::fromUtf8(image);
        whole->thumbnailBase64 = shot->thumbnailBase64;
        whole->synced = 1;
        whole->timestampMs = shot->timestampMs;
        whole->createdAtMs = shot->createdAtMs;
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), Frame::encodeValue(key, EmpActivityModelAdapter(), *whole));

        await(m_db->close());
        m_db = std::make_unique<LocalDatabase>(m_dir->filePath(QStringLiteral("s")), m_clock);
        await(m_db->initialize());
        const auto reread = activities().box().get(key);
        QVERIFY(reread->imageBase64.isInFile());
        QCOMPARE(reread->synced, 1);
        QCOMPARE(await(activities().readImage(reread)), image);
    }

    // The screenshot box is read through small buffers, its frames longer than one read: a
    // damaged frame still ends the box there, and its tail is kept beside it.
    void damagedScreenshotBoxKeepsItsTailAndItsImages_data() {
        QTest::addColumn<int>("damagedShot");
        QTest::addColumn<bool>("torn");
        QTest::newRow("bad checksum in the second frame") << 1 << false;
        QTest::newRow("torn last frame") << 2 << true;
    }
    void damagedScreenshotBoxKeepsItsTailAndItsImages() {
        QFETCH(int, damagedShot);
        QFETCH(bool, torn);
        std::vector<QByteArray> images;
        for (int n = 0; n < 3; ++n) {
            QByteArray image;
            for (int i = 0; image.size() < 600000; ++i) {
                image += QByteArray::number(i * 7919 + n, 36) + '/';
            }
            images.push_back(image);
            auto shot = std::make_shared<EmpActivityModel>();
            shot->member = QStringLiteral("emp-1");
            shot->activityType = QStringLiteral("SCREENSHOT");
            shot->imageBase64 = HeldText::fromUtf8(image);
            shot->thumbnailBase64 = QStringLiteral("dGh1bWI=");
            shot->timestampMs = 100 + n;
            shot->createdAtMs = kNow;
            QCOMPARE(await(activities().insertActivity(shot)), quint32(n));
        }
        await(m_db->close());

        const QString home = m_dir->filePath(QStringLiteral("s"));
        const QString path = home + u'/' + BoxFile::dataFileName(QStringLiteral("emp_activities"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray whole = file.readAll();
        file.close();
        const qint64 frame = whole.size() / 3;
        const qint64 cut = frame * damagedShot;
        QByteArray damaged = whole;
        if (torn) {
            damaged.chop(7);
        } else {
            damaged[cut + frame / 2] = char(damaged[cut + frame / 2] ^ 0x08); // in the image
        }
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(damaged), damaged.size());
        file.close();

        test::LogCapture log;
        m_db = std::make_unique<LocalDatabase>(home, m_clock);
        await(m_db->initialize());
        QCOMPARE(log.count(QStringLiteral("Recovering corrupted box.")), 1);
        QCOMPARE(QFileInfo(path).size(), cut);
        QFile kept(home + u'/' + BoxFile::damagedFilePrefix(QStringLiteral("emp_activities")) +
                   QString::number(kNow));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), damaged.mid(cut));
        QList<quint32> expectedKeys;
        for (int n = 0; n < damagedShot; ++n) {
            expectedKeys << quint32(n);
            const auto shot = activities().box().get(quint32(n));
            QVERIFY(shot->imageBase64.isInFile());
            QCOMPARE(shot->thumbnailBase64->utf8(), QByteArray("dGh1bWI="));
            QCOMPARE(await(activities().readImage(shot)), images[size_t(n)]);
        }
        QCOMPARE(activities().box().keys(), expectedKeys);
        // The next record goes where the damaged frame began, and the box reads back whole.
        const quint32 next = addActivity(500, 0);
        QCOMPARE(next, quint32(damagedShot));
        await(m_db->close());
        log.clear();
        m_db = std::make_unique<LocalDatabase>(home, m_clock);
        await(m_db->initialize());
        QCOMPARE(log.count(QStringLiteral("Recovering corrupted box.")), 0);
        QCOMPARE(activities().box().keys(), expectedKeys << next);
        QCOMPARE(await(activities().readImage(activities().box().get(0))), images[0]);
    }

private:
    ActivitiesDao& activities() { return m_db->activitiesDao(); }
    WindowLogsDao& logs() { return m_db->windowLogsDao(); }

    quint32 addActivity(qint64 timestampMs, qint64 synced,
                        const QString& type = QStringLiteral("SCREENSHOT"),
                        qint64 createdAtMs = kNow) {
        auto a = std::make_shared<EmpActivityModel>();
        a->member = QStringLiteral("emp-1");
        a->sessionLocalId = 0;
        a->activityType = type;
        a->imageBase64 = QStringLiteral("iVBORw0KGgo=");
        a->timestampMs = timestampMs;
        a->createdAtMs = createdAtMs;
        a->synced = synced;
        return await(activities().insertActivity(a));
    }

    quint32 addLog(qint64 startMs, std::optional<qint64> endMs, qint64 synced,
                   qint64 createdAtMs = kNow) {
        auto w = std::make_shared<ApplicationsUsedModel>();
        w->member = QStringLiteral("emp-1");
        w->appTitle = QStringLiteral("editor");
        w->startTimeMs = startMs;
        w->endTimeMs = endMs;
        w->synced = synced;
        w->createdAtMs = createdAtMs;
        return await(logs().insertWindowLog(w));
    }

    VirtualClock m_clock{kNow};
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LocalDatabase> m_db;
};

QTEST_GUILESS_MAIN(ActivityWindowDaosTest)
#include "tst_activity_window_daos.moc"
