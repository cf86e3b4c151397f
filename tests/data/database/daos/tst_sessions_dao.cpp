// The session store's operations over a real box, in a fixed time zone (Europe/Berlin).
#include "core/VirtualClock.h"
#include "data/database/LocalDatabase.h"
#include "data/database/daos/SessionsDao.h"
#include "support/TestCoro.h"

#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <random>

using namespace lumetra;
using test::await;

namespace {

const QString kMe = QStringLiteral("emp-1");
const QString kOther = QStringLiteral("emp-2");

qint64 local(int y, int mo, int d, int h, int mi, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s)).toMSecsSinceEpoch();
}

QDateTime at(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms);
}

QJsonArray json(const char* text) {
    return QJsonDocument::fromJson(text).array();
}

} // namespace

class SessionsDaoTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        // The time zone comes from the test's environment; make sure it took.
        QCOMPARE(QTimeZone::systemTimeZoneId(), QByteArray("Europe/Berlin"));
    }

    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_clock = std::make_unique<VirtualClock>(local(2025, 3, 7, 12, 0));
        m_db = std::make_unique<LocalDatabase>(m_dir->filePath(QStringLiteral("s")), *m_clock);
        await(m_db->initialize());
    }
    void cleanup() {
        await(m_db->close());
        m_db.reset();
    }

    void closeSessionStoresWholeClampedSeconds_data() {
        QTest::addColumn<qint64>("lengthMs");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("40 minutes") << qint64(2400000) << qint64(2400);
        QTest::newRow("fraction dropped") << qint64(2400999) << qint64(2400);
        QTest::newRow("end before start") << qint64(-5000) << qint64(0);
        QTest::newRow("clamped to 2^31 s") << qint64(3000000000LL) * 1000 << qint64(2147483648LL);
    }
    void closeSessionStoresWholeClampedSeconds() {
        QFETCH(qint64, lengthMs);
        QFETCH(qint64, seconds);
        const qint64 start = local(2025, 3, 7, 9, 0);
        const quint32 key = add(QStringLiteral("WORK"), start, std::nullopt, kMe, 1);
        m_clock->advance(5000);
        await(dao().closeSession(key, at(start + lengthMs)));
        await(dao().closeSession(999, at(start))); // absent: nothing happens
        reopen();
        auto s = dao().getSessionById(key);
        QCOMPARE(s->endTimeMs, std::optional<qint64>(start + lengthMs));
        QCOMPARE(s->durationSeconds, seconds);
        QCOMPARE(s->syncToServer, 0);
        QCOMPARE(s->updatedAtMs, m_clock->nowMs());
        QCOMPARE(dao().box().length(), 1);
    }

    void serverStateMovesAsTheSynchroniserReports() {
        const qint64 start = local(2025, 3, 7, 9, 0);
        const quint32 key = add(QStringLiteral("WORK"), start, std::nullopt, kMe);
        auto s = dao().getSessionById(key);

        await(dao().setServerSessionId(key, QStringLiteral("41")));
        QCOMPARE(s->serverSessionId, std::optional<QString>(QStringLiteral("41")));
        QCOMPARE(s->syncToServer, 0);

        await(dao().reconcileClosedFromServer(key, at(start + 90500), std::nullopt));
        QCOMPARE(s->durationSeconds, 90);
        QCOMPARE(s->syncToServer, 1);
        await(dao().reconcileClosedFromServer(key, at(start + 90500), 7));
        QCOMPARE(s->durationSeconds, 7); // the server's figure, unchanged

        await(dao().resetSession(key));
        QVERIFY(!s->serverSessionId);
        QCOMPARE(s->syncToServer, 0);

        await(dao().markSynced(key, QStringLiteral("42")));
        QCOMPARE(s->serverSessionId, std::optional<QString>(QStringLiteral("42")));
        QCOMPARE(s->syncToServer, 1);

        await(dao().resetSession(key));
        await(dao().setServerSessionId(key, QStringLiteral("43")));
        await(dao().giveUpOnSession(key));
        QCOMPARE(s->serverSessionId, std::optional<QString>(QStringLiteral("43")));
        QCOMPARE(s->syncToServer, 1);

        // Nothing of it is only in memory.
        reopen();
        auto stored = dao().getSessionById(key);
        QCOMPARE(stored->serverSessionId, std::optional<QString>(QStringLiteral("43")));
        QCOMPARE(stored->durationSeconds, 7);
        QCOMPARE(stored->syncToServer, 1);

        for (quint32 absent : {77u, 78u}) {
            await(dao().setServerSessionId(absent, QStringLiteral("x")));
            await(dao().markSynced(absent, QStringLiteral("x")));
            await(dao().giveUpOnSession(absent));
            await(dao().resetSession(absent));
            await(dao().reconcileClosedFromServer(absent, at(start), std::nullopt));
        }
        QCOMPARE(dao().box().length(), 1);
    }

    void unsyncedGivesTheTenOldestThatNeedSending() {
        std::vector<qint64> created(25);
        std::iota(created.begin(), created.end(), 1000);
        std::shuffle(created.begin(), created.end(), std::mt19937(7));
        for (qint64 c : created) {
            const quint32 key = add(QStringLiteral("WORK"), c, c + 1000, kMe);
            dao().getSessionById(key)->createdAtMs = c;
        }
        // Not wanted: synced, and open with a server id.
        add(QStringLiteral("WORK"), 1, 2, kMe, 1);
        add(QStringLiteral("WORK"), 1, std::nullopt, kMe, 0, QStringLiteral("9"));
        const auto unsynced = dao().getUnsyncedSessions();
        QCOMPARE(unsynced.size(), size_t(10));
        for (size_t i = 0; i < unsynced.size(); ++i) {
            QCOMPARE(unsynced[i]->createdAtMs, qint64(1000 + i));
        }
    }

    void openSessionIsStuckUntilClosedThenUnsynced() {
        const quint32 known =
            add(QStringLiteral("WORK"), 100, std::nullopt, kMe, 0, QStringLiteral("5"));
        const quint32 unknown = add(QStringLiteral("WORK"), 200, std::nullopt, kMe);
        const quint32 nullId =
            add(QStringLiteral("IDLE"), 300, std::nullopt, kMe, 1, QStringLiteral("null"));
        QCOMPARE(keys(dao().getStuckOpenSessions()), (QList<quint32>{known, nullId}));
        QCOMPARE(keys(dao().getUnsyncedSessions()), (QList<quint32>{unknown}));

        await(dao().closeSession(known, at(5000)));
        QCOMPARE(keys(dao().getStuckOpenSessions()), (QList<quint32>{nullId}));
        QCOMPARE(keys(dao().getUnsyncedSessions()), (QList<quint32>{known, unknown}));
    }

    void corruptMeansSyncedWithTheNullId() {
        const quint32 corrupt = add(QStringLiteral("WORK"), 1, 2, kMe, 1, QStringLiteral("null"));
        add(QStringLiteral("WORK"), 1, 2, kMe, 0, QStringLiteral("null"));
        add(QStringLiteral("WORK"), 1, 2, kMe, 1, QStringLiteral("12"));
        QCOMPARE(keys(dao().getCorruptSessions()), (QList<quint32>{corrupt}));
    }

    void todaysTotalsCountOnlyThisEmployeesClosedSessionsByType() {
        m_clock->setNowMs(local(2025, 3, 8, 18, 0));
        add(QStringLiteral("WORK"), local(2025, 3, 7, 23, 30), local(2025, 3, 8, 0, 30), kMe);
        add(QStringLiteral("WORK"), local(2025, 3, 8, 9, 0), local(2025, 3, 8, 10, 0), kMe);
        add(QStringLiteral("BREAK"), local(2025, 3, 8, 10, 0), local(2025, 3, 8, 10, 15), kMe);
        add(QStringLiteral("IDLE"), local(2025, 3, 8, 11, 0), local(2025, 3, 8, 11, 5), kMe);
        add(QStringLiteral("WORK"), local(2025, 3, 8, 12, 0), local(2025, 3, 8, 13, 0), kOther);
        add(QStringLiteral("WORK"), local(2025, 3, 8, 17, 0), std::nullopt, kMe); // open
        QCOMPARE(await(dao().totalSecondsToday(kMe)), 3600);
        QCOMPARE(await(dao().totalBreakSecondsToday(kMe)), 900);
        QCOMPARE(await(dao().totalIdleSecondsToday(kMe)), 300);
        QCOMPARE(await(dao().totalSecondsToday(QStringLiteral("nobody"))), 0);

        // The session that crossed midnight belongs wholly to the day it started.
        m_clock->setNowMs(local(2025, 3, 7, 23, 59));
        QCOMPARE(await(dao().totalSecondsToday(kMe)), 3600);
    }

    void autumnDayHas25HoursOfSessions() {
        // 26 October 2025: clocks go back, the day is 25 hours long.
        m_clock->setNowMs(local(2025, 10, 26, 23, 50));
        add(QStringLiteral("WORK"), local(2025, 10, 26, 0, 30), local(2025, 10, 26, 1, 0), kMe);
        add(QStringLiteral("WORK"), local(2025, 10, 26, 23, 30), local(2025, 10, 26, 23, 40), kMe);
        add(QStringLiteral("WORK"), local(2025, 10, 27, 0, 10), local(2025, 10, 27, 0, 20), kMe);
        QCOMPARE(await(dao().totalSecondsToday(kMe)), 1800 + 600);
        const auto week = await(dao().weeklyBreakdown(kMe));
        QCOMPARE(week.last(), qMakePair(QStringLiteral("2025-10-26"), qint64(2400)));
        QVERIFY(dao().hasSessionsToday(kMe));
    }

    void springWeekHasSevenDatesAndCountsEachSessionOnce() {
        // 30 March 2025: clocks go forward, the day is 23 hours long.
        add(QStringLiteral("WORK"), local(2025, 3, 30, 10, 0), local(2025, 3, 30, 10, 10), kMe);
        add(QStringLiteral("WORK"), local(2025, 3, 31, 0, 30), local(2025, 3, 31, 1, 0), kMe);
        for (qint64 now : {local(2025, 3, 31, 0, 45), local(2025, 3, 31, 12, 0)}) {
            m_clock->setNowMs(now);
            const auto week = await(dao().weeklyBreakdown(kMe));
            const SessionsDao::WeeklyBreakdown expected{
                {QStringLiteral("2025-03-25"), 0},    {QStringLiteral("2025-03-26"), 0},
                {QStringLiteral("2025-03-27"), 0},    {QStringLiteral("2025-03-28"), 0},
                {QStringLiteral("2025-03-29"), 0},    {QStringLiteral("2025-03-30"), 600},
                {QStringLiteral("2025-03-31"), 1800},
            };
            QCOMPARE(week, expected);
            QCOMPARE(await(dao().totalSecondsToday(kMe)), 1800);
        }
    }

    void emptyWeekHasSevenZeroDaysAcrossTheYearEnd() {
        m_clock->setNowMs(local(2025, 1, 3, 8, 0));
        add(QStringLiteral("WORK"), local(2025, 1, 2, 9, 0), local(2025, 1, 2, 9, 30), kOther);
        add(QStringLiteral("WORK"), local(2025, 1, 2, 10, 0), std::nullopt, kMe);
        const auto week = await(dao().weeklyBreakdown(kMe));
        QStringList days;
        for (const auto& [day, seconds] : week) {
            days << day;
            QCOMPARE(seconds, 0);
        }
        QCOMPARE(days, (QStringList{QStringLiteral("2024-12-28"), QStringLiteral("2024-12-29"),
                                    QStringLiteral("2024-12-30"), QStringLiteral("2024-12-31"),
                                    QStringLiteral("2025-01-01"), QStringLiteral("2025-01-02"),
                                    QStringLiteral("2025-01-03")}));
    }

    void hasSessionsTodayLooksAtThisEmployeeSinceMidnight() {
        QVERIFY(!dao().hasSessionsToday(kMe));
        add(QStringLiteral("BREAK"), local(2025, 3, 6, 23, 59), local(2025, 3, 7, 0, 30), kMe);
        add(QStringLiteral("WORK"), local(2025, 3, 7, 8, 0), std::nullopt, kOther);
        QVERIFY(!dao().hasSessionsToday(kMe));
        add(QStringLiteral("IDLE"), local(2025, 3, 7, 0, 0), std::nullopt, kMe);
        QVERIFY(dao().hasSessionsToday(kMe));
    }

    void parseServerTime_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("utc"); // empty: none
        QTest::newRow("blank, no zone = UTC") << QJsonValue(QStringLiteral("2025-03-04 09:05:09"))
                                              << QStringLiteral("2025-03-04T09:05:09Z");
        QTest::newRow("Z") << QJsonValue(QStringLiteral("2025-03-04T09:05:09Z"))
                           << QStringLiteral("2025-03-04T09:05:09Z");
        QTest::newRow("positive offset") << QJsonValue(QStringLiteral("2025-03-04T09:05:09+05:30"))
                                         << QStringLiteral("2025-03-04T03:35:09Z");
        QTest::newRow("negative offset") << QJsonValue(QStringLiteral("2025-03-04T09:05:09-05:00"))
                                         << QStringLiteral("2025-03-04T14:05:09Z");
        QTest::newRow("milliseconds") << QJsonValue(QStringLiteral("2025-03-04T09:05:09.250"))
                                      << QStringLiteral("2025-03-04T09:05:09.250Z");
        QTest::newRow("garbage") << QJsonValue(QStringLiteral("yesterday")) << QString();
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QString();
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << QString();
        QTest::newRow("number") << QJsonValue(1741079109) << QString();
    }
    void parseServerTime() {
        QFETCH(QJsonValue, value);
        QFETCH(QString, utc);
        const std::optional<QDateTime> t = SessionsDao::parseServerTime(value);
        if (utc.isEmpty()) {
            QVERIFY(!t);
            return;
        }
        QVERIFY(t);
        QCOMPARE(t->timeSpec(), Qt::LocalTime);
        QCOMPARE(t->toMSecsSinceEpoch(),
                 QDateTime::fromString(utc, Qt::ISODateWithMs).toMSecsSinceEpoch());
    }

    void seedFromServerReadsWhatItCanAndSkipsTheRest() {
        const QJsonArray items = json(R"([
            {"start_time": "2025-03-07 09:00:00", "session_duration": 30, "session_id": 55,
             "task_id": {"task_id": 17}, "project": 3},
            {"end_time": "2025-03-07T10:00:00Z", "session_id": "no start"},
            {"start_time": "2025-03-07T10:00:00Z", "end_time": "2025-03-07T09:59:00Z",
             "session_type": "break", "task_id": "t-9"},
            {"start_time": "2025-03-07T11:00:00Z", "session_type": 4},
            {"start_time": "2025-03-07T11:00:00Z", "session_duration": "30"},
            {"start_time": "2025-03-07T11:00:00Z", "session_duration": 1.5},
            {"start_time": "2025-03-07T11:00:00Z", "session_duration": 153722867280912930},
            {"start_time": "2025-03-07T11:00:00Z", "session_duration": -5},
            "not an object"
        ])");
        await(dao().seedFromServer(items, kMe));
        const auto all = dao().box().values();
        QCOMPARE(all.size(), size_t(2));

        const auto& open = all[0];
        QCOMPARE(open->startTimeMs,
                 QDateTime::fromString(QStringLiteral("2025-03-07T09:00:00Z"), Qt::ISODate)
                     .toMSecsSinceEpoch());
        QVERIFY(!open->endTimeMs);
        QCOMPARE(open->durationSeconds, 1800);
        QCOMPARE(open->syncToServer, 1);
        QCOMPARE(open->serverSessionId, std::optional<QString>(QStringLiteral("55")));
        QCOMPARE(open->taskId, std::optional<QString>(QStringLiteral("17")));
        QCOMPARE(open->project, std::optional<QString>(QStringLiteral("3")));
        QCOMPARE(open->sessionType, QStringLiteral("WORK"));
        QCOMPARE(open->employee, kMe);
        QCOMPARE(open->createdAtMs, m_clock->nowMs());

        const auto& closed = all[1];
        QCOMPARE(closed->sessionType, QStringLiteral("BREAK"));
        QCOMPARE(closed->durationSeconds, -60); // the server's times, not clamped
        QVERIFY(!closed->serverSessionId);
        QVERIFY(!closed->project);
        QCOMPARE(closed->taskId, std::optional<QString>(QStringLiteral("t-9")));
    }

    void seedingOnASecondDayLeavesTheWeekUnchanged() {
        // Yesterday's hour of work, listed by the server on both days' first start.
        const QJsonArray items = json(R"([
            {"start_time": "2025-03-06T09:00:00Z", "end_time": "2025-03-06T10:00:00Z",
             "session_id": 71, "session_type": "WORK"},
            {"start_time": "2025-03-06T11:00:00Z", "end_time": "2025-03-06T11:30:00Z",
             "session_id": 72, "session_type": "WORK"}
        ])");
        await(dao().seedFromServer(items, kMe));
        const SessionsDao::WeeklyBreakdown first = await(dao().weeklyBreakdown(kMe));
        m_clock->advance(86'400'000);
        await(dao().seedFromServer(items, kMe));
        QCOMPARE(dao().box().values().size(), size_t(2));
        QCOMPARE(await(dao().weeklyBreakdown(kMe)).mid(0, 5), first.mid(1, 5));
        qint64 total = 0;
        for (const auto& day : await(dao().weeklyBreakdown(kMe))) {
            total += day.second;
        }
        QCOMPARE(total, 5400);
    }

    void repairTouchesOnlyClosedRecordsWithAWrongDuration() {
        const quint32 wrong = add(QStringLiteral("WORK"), 0, 60000, kMe, 1);
        const quint32 right = add(QStringLiteral("WORK"), 0, 60000, kMe, 0);
        const quint32 open = add(QStringLiteral("WORK"), 0, std::nullopt, kMe, 0);
        dao().getSessionById(wrong)->durationSeconds = 5;
        dao().getSessionById(right)->durationSeconds = 60;
        dao().getSessionById(open)->durationSeconds = 9;
        const qint64 before = m_clock->nowMs();
        m_clock->advance(1000);
        await(dao().repairDurationsFromTimestamps());
        reopen();
        QCOMPARE(dao().getSessionById(wrong)->durationSeconds, 60);
        QCOMPARE(dao().getSessionById(wrong)->updatedAtMs, before + 1000);
        QCOMPARE(dao().getSessionById(wrong)->syncToServer, 1);
        // The other two were changed in memory only by this test and never saved.
        QCOMPARE(dao().getSessionById(right)->updatedAtMs, 0);
        QCOMPARE(dao().getSessionById(open)->durationSeconds, 0);
    }

    void purgeRemovesOnlySyncedSessionsOlderThan45Days() {
        const qint64 day = 86400000;
        const qint64 now = m_clock->nowMs();
        const quint32 oldSynced = add(QStringLiteral("WORK"), 0, 1, kMe, 1);
        const quint32 oldUnsynced = add(QStringLiteral("WORK"), 0, 1, kMe, 0);
        const quint32 recentSynced = add(QStringLiteral("WORK"), 0, 1, kMe, 1);
        dao().getSessionById(oldSynced)->createdAtMs = now - 46 * day;
        dao().getSessionById(oldUnsynced)->createdAtMs = now - 46 * day;
        dao().getSessionById(recentSynced)->createdAtMs = now - 44 * day;
        await(dao().purgeSyncedOlderThan());
        QCOMPARE(dao().box().keys(), (QList<quint32>{oldUnsynced, recentSynced}));
    }

private:
    SessionsDao& dao() { return m_db->sessionsDao(); }

    quint32 add(const QString& type, qint64 startMs, std::optional<qint64> endMs,
                const QString& employee, qint64 sync = 0,
                std::optional<QString> serverId = std::nullopt) {
        auto s = std::make_shared<EmpSessionModel>(0, employee, QStringLiteral("p"), type, startMs,
                                                   QStringLiteral("t"), 0);
        s->endTimeMs = endMs;
        if (endMs) {
            s->durationSeconds = SessionsDao::clampedSeconds(startMs, *endMs);
        }
        s->syncToServer = sync;
        s->serverSessionId = std::move(serverId);
        return await(dao().insertSession(s));
    }

    void reopen() {
        await(m_db->close());
        m_db = std::make_unique<LocalDatabase>(m_dir->filePath(QStringLiteral("s")), *m_clock);
        await(m_db->initialize());
    }

    static QList<quint32> keys(const std::vector<SessionsDao::Session>& sessions) {
        QList<quint32> out;
        for (const auto& s : sessions) {
            out << *s->key();
        }
        return out;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<LocalDatabase> m_db;
};

QTEST_GUILESS_MAIN(SessionsDaoTest)
#include "tst_sessions_dao.moc"
