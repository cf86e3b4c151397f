// The synchroniser against the fake API server over real sockets, with a real store and a
// virtual clock.
#include "SyncFixture.h"
#include "data/api/endpoints/WireBodies.h"
#include "data/database/daos/SessionsDao.h"
#include "data/database/daos/WindowLogsDao.h"
#include "services/shutdown/ShutdownService.h"
#include "support/LogCapture.h"
#include "support/TestCoro.h"

#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>

using namespace lumetra;
using fake::FakeServers;
using fake::Fault;
using test::LogCapture;
using test::SyncFixture;

namespace {

const QString kSessionPath = QStringLiteral("/lumetra/session/");
const QString kActivityPath = QStringLiteral("/lumetra/activity/");
const QString kSessionListPath = QStringLiteral("/lumetra/session/sync/");
const QString kWindowLogPath = QStringLiteral("/lumetra/active-window-log/");
const QString kRunDone = QStringLiteral("[Sync] _syncAll() done");
constexpr qint64 kDayMs = 24LL * 3600 * 1000;

int linesStartingWith(const LogCapture& log, const QString& prefix) {
    const QStringList lines = log.lines();
    return int(std::count_if(lines.begin(), lines.end(),
                             [&](const QString& line) { return line.startsWith(prefix); }));
}

QList<qint64> numbers(const QList<QJsonObject>& bodies, const char* key) {
    QList<qint64> out;
    for (const QJsonObject& body : bodies) {
        out.append(body.value(QLatin1StringView(key)).toInteger());
    }
    return out;
}

QStringList texts(const QList<QJsonObject>& bodies, const char* key) {
    QStringList out;
    for (const QJsonObject& body : bodies) {
        out.append(body.value(QLatin1StringView(key)).toString());
    }
    return out;
}

QCoro::Task<void> markWhenDone(QCoro::Task<void> task, std::shared_ptr<bool> done) {
    co_await std::move(task);
    *done = true;
}

bool isAscending(const QStringList& values) {
    return std::is_sorted(values.begin(), values.end());
}

} // namespace

class SyncServiceTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void createClosedAfterReadingIsAdoptedFromTheSessionList_data();
    void createClosedAfterReadingIsAdoptedFromTheSessionList();
    void createDroppedUnreadIsCreatedOnce();
    void heldCreateOverlappedByARunIsSentOnce();
    void heldScreenshotUploadOverlappedByARunIsSentOnce();
    void refusedSessionDoesNotBlockLaterScreenshots();
    void onlyTheSignedInEmployeesRecordsAreSent();
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void dayRecordedOfflineArrivesOnceOldestFirst() {
        SyncFixture f;
        QVERIFY2(f.ready(), qPrintable(f.error()));
        f.setServerDown(true);

        // A day at work without a server: sessions, screenshots and window logs, stored out of
        // order the way a busy day interleaves them.
        const QList<std::tuple<QString, int, int>> day{
            {QStringLiteral("WORK"), 0, 50},    {QStringLiteral("BREAK"), 50, 65},
            {QStringLiteral("WORK"), 65, 180},  {QStringLiteral("IDLE"), 180, 186},
            {QStringLiteral("WORK"), 186, 300}, {QStringLiteral("BREAK"), 300, 330},
            {QStringLiteral("WORK"), 330, 480}};
        QList<quint32> sessions;
        for (const auto& [type, start, end] : day) {
            sessions.append(f.addSession(type, start, end));
        }
        QList<quint32> shots;
        for (int minute : {470, 10, 70, 200, 340, 20, 400, 90, 250, 30, 460, 150}) {
            const auto owner = std::find_if(day.begin(), day.end(), [&](const auto& s) {
                return std::get<1>(s) <= minute && minute < std::get<2>(s);
            });
            shots.append(f.addScreenshot(sessions.at(int(owner - day.begin())), minute));
        }
        QList<quint32> logs;
        for (int i = 13; i >= 0; --i) {
            const int start = i * 30;
            const auto owner = std::find_if(day.begin(), day.end(), [&](const auto& s) {
                return std::get<1>(s) <= start && start < std::get<2>(s);
            });
            logs.append(f.addWindowLog(sessions.at(int(owner - day.begin())), start, start + 25,
                                       QStringLiteral("app%1").arg(i)));
        }
        f.clock.advance(480 * 60 * 1000);

        LogCapture log;
        f.sync().start();
        QVERIFY(log.contains(QStringLiteral("[Sync] start() — interval=2min")));
        QVERIFY(f.pumpUntil([&] { return log.count(kRunDone) == 2; }));

        // Nothing changed locally, and every run said so once per session.
        for (quint32 key : sessions) {
            QCOMPARE(f.session(key)->syncToServer, 0);
            QVERIFY(!f.session(key)->serverSessionId);
        }
        QCOMPARE(linesStartingWith(log, QStringLiteral("[Sync] Session sync failed (key=")), 14);
        QCOMPARE(log.count(QStringLiteral("[Sync] _syncSessions: 7 unsynced sessions")), 2);
        QCOMPARE(log.count(QStringLiteral("[Sync]   session key=%1 type=BREAK "
                                          "serverSessionId=null endTimeMs=%2")
                               .arg(sessions.at(1))
                               .arg(SyncFixture::kStartMs + 65 * 60 * 1000)),
                 2);
        // The screenshots wait for their sessions, unlisted, and never reach the network.
        QCOMPARE(linesStartingWith(log, QStringLiteral("[Sync] Activity sync failed")), 0);
        QCOMPARE(log.count(QStringLiteral("[Sync] _syncActivities: 0 unsynced")), 2);
        for (quint32 key : shots) {
            QCOMPARE(f.activity(key)->synced, 0);
        }
        for (quint32 key : logs) {
            QCOMPARE(f.windowLog(key)->synced, 0);
        }
        QVERIFY(f.servers.requests().isEmpty());

        // The server is back: the timer's runs drain the backlog.
        f.setServerDown(false);
        QVERIFY(f.pumpUntil([&] {
            return f.servers.activities().size() == 12 && f.servers.windowLogs().size() == 14;
        }));
        const int runs = log.count(kRunDone);
        f.pumpUntil([&] { return log.count(kRunDone) == runs + 1; });

        QVERIFY(f.servers.violations().isEmpty());
        QCOMPARE(f.servers.requestCount(QStringLiteral("POST"), kSessionPath), 7);
        QCOMPARE(f.servers.requestCount(QStringLiteral("PUT"), kSessionPath), 7);
        QCOMPARE(f.servers.requestCount(QStringLiteral("POST"), kActivityPath), 12);
        QCOMPARE(f.servers.requestCount(QStringLiteral("POST"), kWindowLogPath), 14);

        const QList<fake::FakeSession> onServer = f.servers.sessions();
        QCOMPARE(onServer.size(), 7);
        for (int i = 0; i < onServer.size(); ++i) {
            const auto& [type, start, end] = day.at(i);
            QCOMPARE(onServer.at(i).sessionType(), type);
            QCOMPARE(onServer.at(i).endCount, 1);
            QCOMPARE(onServer.at(i).durationSeconds(), (end - start) * 60);
            const auto local = f.session(sessions.at(i));
            QCOMPARE(local->syncToServer, 1);
            QCOMPARE(local->serverSessionId, QString::number(onServer.at(i).id));
        }
        const QList<QJsonObject> activities = f.servers.activities();
        QVERIFY(isAscending(texts(activities, "time_stamp")));
        QList<qint64> sentShots = numbers(activities, "agent_activity_id");
        std::sort(sentShots.begin(), sentShots.end());
        QList<qint64> storedShots(shots.begin(), shots.end());
        std::sort(storedShots.begin(), storedShots.end());
        QCOMPARE(sentShots, storedShots);
        for (const QJsonObject& activity : activities) {
            const auto local = f.activity(quint32(activity.value(u"agent_activity_id").toInt()));
            const auto owner = f.session(quint32(*local->sessionLocalId));
            QCOMPARE(activity.value(u"session_id").toInteger(),
                     owner->serverSessionId->toLongLong());
            QCOMPARE(local->synced, 1);
        }
        const QList<QJsonObject> windowLogs = f.servers.windowLogs();
        QVERIFY(isAscending(texts(windowLogs, "start_time")));
        QList<qint64> sentLogs = numbers(windowLogs, "agent_log_id");
        std::sort(sentLogs.begin(), sentLogs.end());
        QList<qint64> storedLogs(logs.begin(), logs.end());
        std::sort(storedLogs.begin(), storedLogs.end());
        QCOMPARE(sentLogs, storedLogs);
        for (quint32 key : logs) {
            QCOMPARE(f.windowLog(key)->synced, 1);
        }
    }

    void failedEndUpdate_data() {
        QTest::addColumn<int>("status"); // 0: the server never answers
        QTest::addColumn<bool>("givesUp");
        QTest::newRow("404 gives up") << 404 << true;
        QTest::newRow("500 waits for the next run") << 500 << false;
        QTest::newRow("time-out waits for the next run") << 0 << false;
    }
    void failedEndUpdate() {
        QFETCH(int, status);
        QFETCH(bool, givesUp);
        SyncFixture f;
        QVERIFY2(f.ready(), qPrintable(f.error()));
        const quint32 key = f.addSession(QStringLiteral("WORK"), 0, std::nullopt);
        QVERIFY(f.run(f.sync().syncNow()));
        const std::optional<QString> serverId = f.session(key)->serverSessionId;
        QCOMPARE(serverId, QString::number(fake::kFirstSessionId));
        QVERIFY(f.servers.sessions().first().isOpen());

        const QDateTime end = QDateTime::fromMSecsSinceEpoch(SyncFixture::kStartMs + 2400000);
        test::await(f.database().sessionsDao().closeSession(key, end));
        if (status == 0) {
            // One attempt: a request that went out unanswered is never sent again by itself.
            f.servers.injectFault(QStringLiteral("PUT"), kSessionPath, Fault::hang(), 1);
        } else {
            f.servers.injectFault(QStringLiteral("PUT"), kSessionPath, Fault::status(status));
        }
        LogCapture log;
        QVERIFY(f.run(f.sync().syncNow()));
        QCOMPARE(linesStartingWith(
                     log, QStringLiteral("[Sync] Session sync failed (key=%1): ").arg(key)),
                 1);
        QCOMPARE(log.contains(QStringLiteral("[Sync] Giving up on session key=%1 — server record "
                                             "not found (404)")
                                  .arg(key)),
                 givesUp);
        QCOMPARE(f.session(key)->syncToServer, givesUp ? 1 : 0);
        QCOMPARE(f.session(key)->serverSessionId, serverId);

        const int putsBefore = f.servers.requestCount(QStringLiteral("PUT"), kSessionPath);
        QVERIFY(f.run(f.sync().syncNow()));
        QCOMPARE(f.servers.requestCount(QStringLiteral("PUT"), kSessionPath),
                 putsBefore + (givesUp ? 0 : 1));
        QCOMPARE(f.session(key)->syncToServer, 1);
        QCOMPARE(f.servers.sessions().size(), 1);
        QCOMPARE(f.servers.sessions().first().isOpen(), givesUp);
        QVERIFY(f.servers.violations().isEmpty());
    }

    // The controller's end report fails (as when the sign-in has just expired): the session
    // keeps its server id, and the next run ends that session once.
    void failedEndReportKeepsTheServerId() {
        SyncFixture f;
        QVERIFY2(f.ready(), qPrintable(f.error()));
        const quint32 key = f.addSession(QStringLiteral("WORK"), 0, std::nullopt);
        QVERIFY(f.run(f.sync().syncNow()));
        const QString serverId = QString::number(fake::kFirstSessionId);
        QCOMPARE(f.session(key)->serverSessionId, serverId);
        const QDateTime end = QDateTime::fromMSecsSinceEpoch(SyncFixture::kStartMs + 2400000);
        test::await(f.database().sessionsDao().closeSession(key, end));
        f.servers.injectFault(QStringLiteral("PUT"), kSessionPath,
                              Fault::status(401, R"({"detail":"expired"})"));

        QVERIFY(f.run(f.reporter().reportEnd(key, std::nullopt)));

        QCOMPARE(f.session(key)->serverSessionId, serverId);
        QCOMPARE(f.session(key)->syncToServer, 0);
        QVERIFY(f.run(f.sync().syncNow()));
        QCOMPARE(f.servers.requestCount(QStringLiteral("POST"), kSessionPath), 1);
        QCOMPARE(f.servers.sessions().first().endCount, 1);
        QCOMPARE(f.session(key)->syncToServer, 1);
        QCOMPARE(f.session(key)->serverSessionId, serverId);
        QVERIFY(f.servers.violations().isEmpty());
    }

    // The create succeeds and the end update fails once: the next run only sends the end.
    void failedEndUpdateAfterCreateIsNotCreatedAgain() {
        SyncFixture f;
        QVERIFY2(f.ready(), qPrintable(f.error()));
        const quint32 key = f.addSession(QStringLiteral("WORK"), 0, 40);
        f.servers.injectFault(QStringLiteral("PUT"), kSessionPath, Fault::status(503));
        QVERIFY(f.run(f.sync().syncNow()));
        QCOMPARE(f.session(key)->serverSessionId, QString::number(fake::kFirstSessionId));
        QCOMPARE(f.session(key)->syncToServer, 0);

        QVERIFY(f.run(f.sync().syncNow()));
        QCOMPARE(f.servers.requestCount(QStringLiteral("POST"), kSessionPath), 1);
        QCOMPARE(f.servers.sessions().size(), 1);
        QCOMPARE(f.servers.sessions().first().endCount, 1);
        QCOMPARE(f.servers.sessions().first().durationSeconds(), 2400);
        QCOMPARE(f.session(key)->syncToServer, 1);
        QCOMPARE(f.session(key)->serverSessionId, QString::number(fake::kFirstSessionId));
    }

    // The server stored the create but named no id: the list tells which copy is ours, and
    // nothing is created a second time.
    void createReplyWithoutIdIsLookedUpNotCreatedAgain() {
        SyncFixture f;
        QVERIFY2(f.ready(), qPrintable(f.error()));
        const quint32 key = f.addSession(QStringLiteral("WORK"), 0, 30);
        f.servers.injectFault(QStringLiteral("POST"), kSessionPath, Fault::noSessionId());
        LogCapture log;
        QVERIFY(f.run(f.sync().syncNow()));
        const QString firstId = QString::number(fake::kFirstSessionId);
        QVERIFY(log.contains(QStringLiteral("[Session] Found on server after a create without an "
                                            "id | localId=%1 | serverId=%2")
                                 .arg(key)
                                 .arg(firstId)));
        QVERIFY(!log.contains(QStringLiteral("serverId=null")));
        QCOMPARE(f.session(key)->serverSessionId, firstId);
        QCOMPARE(f.session(key)->syncToServer, 1);
        QCOMPARE(f.servers.requestCount(QStringLiteral("POST"), kSessionPath), 1);
        QCOMPARE(f.servers.sessions().size(), 1);
        QVERIFY(!f.servers.sessions().first().isOpen());
        QCOMPARE(f.servers.sessions().first().endCount, 1);
        QCOMPARE(f.servers.duplicates(), QStringList());

        // A record left marked synced under the id "null" is reset before anything is sent.
        const quint32 corrupt =
            f.addSession(QStringLiteral("BREAK"), 40, 55, QStringLiteral("null"), 1);
        QVERIFY(f.run(f.sync().syncNow()));
        QCOMPARE(f.session(corrupt)->syncToServer, 1);
        QCOMPARE(f.session(corrupt)->serverSessionId, QString::number(fake::kFirstSessionId + 1));
        QCOMPARE(f.servers.session(fake::kFirstSessionId + 1)->sessionType(),
                 QStringLiteral("BREAK"));
        QCOMPARE(f.servers.session(fake::kFirstSessionId + 1)->durationSeconds(), 15 * 60);
    }

    // An earlier run's create reached the server and its answer was lost with that run: the
    // next one finds the copy instead of making a second.
    void createOfAnEarlierRunIsFoundAfterARestart() {
        SyncFixture f;
        QVERIFY2(f.ready(), qPrintable(f.error()));
        const quint32 key = f.addSession(QStringLiteral("WORK"), 0, 40);
        f.servers.injectFault(QStringLiteral("POST"), kSessionPath, Fault::lostReply());
        QVERIFY(f.run(f.sync().syncNow()));
        QCOMPARE(f.servers.sessions().size(), 1);
        QVERIFY(!f.session(key)->serverSessionId);

        f.rebuildSync();
        LogCapture log;
        QVERIFY(f.run(f.sync().syncNow()));
        QVERIFY(log.contains(QStringLiteral("[Session] Found on server from an earlier run | "
                                            "localId=%1 | serverId=%2")
                                 .arg(key)
                                 .arg(fake::kFirstSessionId)));
        QCOMPARE(f.servers.requestCount(QStringLiteral("POST"), kSessionPath), 1);
        QCOMPARE(f.servers.sessions().size(), 1);
        QCOMPARE(f.servers.sessions().first().endCount, 1);
        QCOMPARE(f.session(key)->syncToServer, 1);
        QCOMPARE(f.servers.duplicates(), QStringList());
    }

    // A reply that cannot be read, or a kept-alive connection that the server closes as it is
    // reused: every record still reaches the server once.
    void unreadableRepliesStillDeliverEachRecordOnce_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("closeKeepAlive");
        const QList<std::tuple<const char*, QString, QString>> requests{
            {"session create", QStringLiteral("POST"), kSessionPath},
            {"session end", QStringLiteral("PUT"), kSessionPath},
            {"screenshot", QStringLiteral("POST"), kActivityPath},
            {"window log", QStringLiteral("POST"), kWindowLogPath},
        };
        for (const bool close : {false, true}) {
            for (const auto& [name, method, path] : requests) {
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(
                    QLatin1StringView(name),
                    close ? QStringLiteral("closed keep-alive") : QStringLiteral("malformed"))))
                    << method << path << close;
            }
        }
    }
    void unreadableRepliesStillDeliverEachRecordOnce() {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(bool, closeKeepAlive);
        SyncFixture f;
        QVERIFY2(f.ready(), qPrintable(f.error()));
        const quint32 session = f.addSession(QStringLiteral("WORK"), 0, 30);
        const quint32 shot = f.addScreenshot(session, 10);
        const quint32 windowLog = f.addWindowLog(session, 0, 20, QStringLiteral("editor"));
        f.servers.injectFault(method, path,
                              closeKeepAlive ? Fault::closeKeepAlive() : Fault::malformed());

        for (int run = 0; run < 3; ++run) {
            QVERIFY(f.run(f.sync().syncNow()));
        }
        QCOMPARE(f.servers.sessions().size(), 1);
        QCOMPARE(f.servers.sessions().first().endCount, 1);
        QCOMPARE(f.servers.activities().size(), 1);
        QCOMPARE(f.servers.windowLogs().size(), 1);
        QCOMPARE(f.servers.duplicates(), QStringList());
        QCOMPARE(f.session(session)->syncToServer, 1);
        QCOMPARE(f.activity(shot)->synced, 1);
        QCOMPARE(f.windowLog(windowLog)->synced, 1);
    }

    void activitiesWaitForTheirSessionOrAreDropped() {
        SyncFixture f;
        QVERIFY2(f.ready(), qPrintable(f.error()));
        const quint32 known = f.addSession(QStringLiteral("WORK"), 0, 30, QStringLiteral("42"), 1);
        const quint32 named =
            f.addSession(QStringLiteral("WORK"), 30, 60, QStringLiteral("srv-7"), 1);
        const quint32 unknown =
            f.addSession(QStringLiteral("WORK"), 60, std::nullopt, QStringLiteral("null"));
        const quint32 orphan = f.addScreenshot(std::nullopt, 1);
        const quint32 missing = f.addScreenshot(999, 2);
        const quint32 waiting = f.addScreenshot(unknown, 61);
        const quint32 numeric = f.addScreenshot(known, 3);
        const quint32 text = f.addScreenshot(named, 31);

        LogCapture log;
        QVERIFY(f.run(f.sync().syncNow()));
        // Only what can be sent now is picked: screenshots of a session the server does not know
        // wait unlisted, so they never crowd out the others.
        QVERIFY(log.contains(QStringLiteral("[Sync] _syncActivities: 3 unsynced")));
        QVERIFY(
            log.contains(QStringLiteral("[Sync] Activity key=%1 has no sessionId — deleting orphan")
                             .arg(orphan)));
        QVERIFY(!f.activity(orphan));
        for (quint32 key : {missing, waiting}) {
            QCOMPARE(linesStartingWith(log, QStringLiteral("[Sync] Activity key=%1 ").arg(key)), 0);
            QCOMPARE(f.activity(key)->synced, 0);
        }
        QVERIFY(log.contains(
            QStringLiteral("[Sync] Uploading activity key=%1 → session_id=42").arg(numeric)));
        QVERIFY(
            log.contains(QStringLiteral("[Sync] Activity synced key=%1 session=42").arg(numeric)));
        QCOMPARE(f.activity(numeric)->synced, 1);
        QCOMPARE(f.activity(text)->synced, 1);

        const QList<QJsonObject> sent = f.servers.activities();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).value(u"session_id"), QJsonValue(42));
        QCOMPARE(sent.at(0).value(u"task_memo"), QJsonValue(QStringLiteral("4201")));
        QCOMPARE(sent.at(1).value(u"session_id"), QJsonValue(QStringLiteral("srv-7")));
        QVERIFY(f.servers.violations().isEmpty());
    }

    void backlogOfScreenshotsDrainsFivePerRun() {
        SyncFixture f;
        QVERIFY2(f.ready(), qPrintable(f.error()));
        const quint32 session =
            f.addSession(QStringLiteral("WORK"), 0, 240, QStringLiteral("77"), 1);
        for (int i = 0; i < 23; ++i) {
            f.addScreenshot(session, 230 - 10 * i);
        }
        LogCapture log;
        f.sync().start();
        QList<int> uploadedAfterRun;
        for (int run = 1; run <= 6; ++run) {
            QVERIFY(f.pumpUntil([&] { return log.count(kRunDone) == run; }));
            uploadedAfterRun.append(int(f.servers.activities().size()));
        }
        QCOMPARE(uploadedAfterRun, (QList<int>{5, 10, 15, 20, 23, 23}));
        QVERIFY(isAscending(texts(f.servers.activities(), "time_stamp")));
    }

    void syncNowDuringATimerRunWaitsAndThenRunsItsOwn() {
        SyncFixture f;
        QVERIFY2(f.ready(), qPrintable(f.error()));
        const quint32 first = f.addSession(QStringLiteral("WORK"), 0, 20);
        // The timer's run stays busy on the network for a while.
        f.servers.injectFault(QStringLiteral("POST"), kSessionPath, Fault::delay(150));
        LogCapture log;
        f.sync().start();
        QVERIFY(f.pumpUntil(
            [&] { return f.servers.requestCount(QStringLiteral("POST"), kSessionPath) == 1; }));
        QVERIFY(f.sync().isSyncing());

        auto done = std::make_shared<bool>(false);
        QCoro::Task<void> caller = markWhenDone(f.sync().syncNow(), done);
        // Stored after the timer's run took its list: only a run of syncNow's own sends it.
        const quint32 second = f.addSession(QStringLiteral("BREAK"), 20, 30);

        bool timerRunEndedFirst = true;
        QVERIFY(f.pumpUntil([&] {
            if (*done && log.count(kRunDone) == 0) {
                timerRunEndedFirst = false;
            }
            return *done;
        }));
        QVERIFY(timerRunEndedFirst);
        QCOMPARE(log.count(kRunDone), 1);
        QVERIFY(!f.sync().isSyncing());
        QCOMPARE(f.session(first)->syncToServer, 1);
        QCOMPARE(f.session(second)->syncToServer, 1);
        QCOMPARE(f.servers.sessions().size(), 2);
        // One run after the other: the second create came after the first run's end update.
        const QList<fake::ReceivedRequest> requests = f.servers.requests();
        QStringList order;
        for (const auto& r : requests) {
            if (r.request.path == kSessionPath) {
                order.append(r.request.method);
            }
        }
        QCOMPARE(order, (QStringList{QStringLiteral("POST"), QStringLiteral("PUT"),
                                     QStringLiteral("POST"), QStringLiteral("PUT")}));
    }

    // The server's times carry no zone and mean UTC; the test runs in a zone three hours off.
    void sessionClosedOnTheServerIsClosedLocally() {
        SyncFixture f;
        QVERIFY2(f.ready(), qPrintable(f.error()));
        const quint32 key = f.addSession(QStringLiteral("WORK"), 0, std::nullopt);
        LogCapture log;
        QVERIFY(f.run(f.sync().syncNow()));
        // Open on both sides: the running session is left alone. The one list read so far
        // was the look before the create (the record may stem from an earlier run).
        QVERIFY(!f.session(key)->endTimeMs);
        QCOMPARE(
            f.servers.requestCount(QStringLiteral("GET"), QStringLiteral("/lumetra/session/sync/")),
            1);
        QVERIFY(f.run(f.sync().syncNow()));
        QCOMPARE(
            f.servers.requestCount(QStringLiteral("GET"), QStringLiteral("/lumetra/session/sync/")),
            2);
        QVERIFY(!f.session(key)->endTimeMs);

        // Another client closes it on the server after 30 minutes.
        EmpSessionModel closed(SyncFixture::kStartMs, QString::fromLatin1(SyncFixture::kEmployee),
                               QStringLiteral("302"), QStringLiteral("WORK"), SyncFixture::kStartMs,
                               QStringLiteral("4201"), SyncFixture::kStartMs);
        closed.endTimeMs = SyncFixture::kStartMs + 30 * 60 * 1000;
        closed.durationSeconds = 1790;
        const QJsonObject body =
            WireBodies::sessionEnd(QString::number(fake::kFirstSessionId), closed);
        QVERIFY(f.run(f.sessionApi()->updateSession(body)));

        QVERIFY(f.run(f.sync().syncNow()));
        const auto local = f.session(key);
        QCOMPARE(local->endTimeMs, SyncFixture::kStartMs + 30 * 60 * 1000);
        QCOMPARE(local->durationSeconds, 1790);
        QCOMPARE(local->syncToServer, 1);
        QVERIFY(log.contains(QStringLiteral("[Sync] Reconciled stuck session key=%1 "
                                            "(serverSessionId=%2) from server state")
                                 .arg(key)
                                 .arg(fake::kFirstSessionId)));
        // Closed by the server: nothing is sent back.
        QCOMPARE(f.servers.sessions().first().endCount, 1);
    }

    void purgeRemovesOnlyOldUploadedRecords() {
        SyncFixture f;
        QVERIFY2(f.ready(), qPrintable(f.error()));
        const auto at = [](int days) { return SyncFixture::kStartMs - days * kDayMs; };
        QList<quint32> sessions;
        QList<quint32> shots;
        QList<quint32> logs;
        for (const auto& [days, synced] : QList<std::pair<int, int>>{{46, 1}, {46, 0}, {44, 1}}) {
            const quint32 s =
                f.addSession(QStringLiteral("WORK"), 0, 10, QStringLiteral("9"), synced);
            f.session(s)->createdAtMs = at(days);
            test::await(f.session(s)->save());
            sessions.append(s);
            const quint32 a = f.addScreenshot(s, 1);
            f.activity(a)->createdAtMs = at(days);
            f.activity(a)->synced = synced;
            test::await(f.activity(a)->save());
            shots.append(a);
            const quint32 w = f.addWindowLog(s, 1, 2, QStringLiteral("editor"));
            f.windowLog(w)->createdAtMs = at(days);
            f.windowLog(w)->synced = synced;
            test::await(f.windowLog(w)->save());
            logs.append(w);
        }
        QVERIFY(f.run(f.sync().purge()));
        const QList<bool> expected{false, true, true};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(bool(f.session(sessions.at(i))), expected.at(i));
            QCOMPARE(bool(f.activity(shots.at(i))), expected.at(i));
            QCOMPARE(bool(f.windowLog(logs.at(i))), expected.at(i));
        }
    }

    void shutdownStopsTheTimerAndRunsTheFinalSync() {
        SyncFixture f;
        QVERIFY2(f.ready(), qPrintable(f.error()));
        ShutdownService shutdown;
        f.sync().registerWithShutdown(shutdown);
        f.sync().registerWithShutdown(shutdown);
        QCOMPARE(shutdown.hooks().size(), size_t(1));
        const ShutdownHook hook = shutdown.hooks().front();
        QCOMPARE(hook.name, QStringLiteral("SyncService"));

        const quint32 pending = f.addSession(QStringLiteral("WORK"), 0, 30);
        LogCapture log;
        f.sync().start();
        QVERIFY(f.sync().isScheduled());
        // Waiting for the server's answer.
        QVERIFY(hook.isBusy());
        QVERIFY(f.pumpUntil([&] { return log.count(kRunDone) == 1; }));
        QVERIFY(!hook.isBusy());
        QCOMPARE(f.session(pending)->syncToServer, 1);
        QVERIFY(f.run(hook.stop()));
        QVERIFY(!f.sync().isScheduled());
        f.pumpUntil([] { return false; }, 5 * 60 * 1000);
        QCOMPARE(log.count(kRunDone), 1);

        const quint32 key = f.addSession(QStringLiteral("WORK"), 30, 45);
        QVERIFY(shutdown.finalSync());
        QVERIFY(f.run(shutdown.finalSync()()));
        QCOMPARE(f.session(key)->syncToServer, 1);

        // A disposed synchroniser leaves hooks that do nothing.
        f.rebuildSync();
        QVERIFY(!hook.isBusy());
        QVERIFY(f.run(hook.stop()));
        QVERIFY(f.run(shutdown.finalSync()()));
    }
};

// The list gives times in UTC while the agent runs three hours behind, and names the task as
// the server keeps it ("WEB-201"), not by the number the agent sent (4201).
void SyncServiceTest::createClosedAfterReadingIsAdoptedFromTheSessionList_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("taskAsObject");
    QTest::newRow("work, task object") << QStringLiteral("WORK") << true;
    QTest::newRow("work, task number") << QStringLiteral("WORK") << false;
    QTest::newRow("break, no task") << QStringLiteral("BREAK") << true;
}

void SyncServiceTest::createClosedAfterReadingIsAdoptedFromTheSessionList() {
    QFETCH(QString, type);
    QFETCH(bool, taskAsObject);
    SyncFixture f;
    QVERIFY2(f.ready(), qPrintable(f.error()));
    f.servers.config().sessionListTaskAsObject = taskAsObject;
    const quint32 key = f.addSession(type, 0, 40);
    f.servers.injectFault(QStringLiteral("POST"), kSessionPath, Fault::lostReply());
    LogCapture log;
    QVERIFY(f.run(f.sync().syncNow()));
    // The server read and stored the create, then closed: no retry, no silent re-send.
    QCOMPARE(f.servers.requestCount(QStringLiteral("POST"), kSessionPath), 1);
    QCOMPARE(f.servers.sessions().size(), 1);
    QVERIFY(f.reporter().isOutcomeUnknown(key));
    QVERIFY(!f.session(key)->serverSessionId);

    QVERIFY(f.run(f.sync().syncNow()));
    QCOMPARE(f.servers.requestCount(QStringLiteral("POST"), kSessionPath), 1);
    QCOMPARE(f.servers.sessions().size(), 1);
    QCOMPARE(f.servers.sessions().first().endCount, 1);
    QCOMPARE(f.session(key)->serverSessionId, QString::number(fake::kFirstSessionId));
    QCOMPARE(f.session(key)->syncToServer, 1);
    QVERIFY(log.contains(QStringLiteral("[Session] Found on server after an unanswered create | "
                                        "localId=%1 | serverId=%2")
                             .arg(key)
                             .arg(fake::kFirstSessionId)));
    QCOMPARE(f.servers.duplicates(), QStringList());
}

void SyncServiceTest::createDroppedUnreadIsCreatedOnce() {
    SyncFixture f;
    QVERIFY2(f.ready(), qPrintable(f.error()));
    const quint32 key = f.addSession(QStringLiteral("BREAK"), 0, 10);
    // Closed without being acted on: the list does not hold it, so it is created after all.
    f.servers.injectFault(QStringLiteral("POST"), kSessionPath, Fault::drop());
    QVERIFY(f.run(f.sync().syncNow()));
    QCOMPARE(f.servers.requestCount(QStringLiteral("POST"), kSessionPath), 1);
    QVERIFY(f.reporter().isOutcomeUnknown(key));
    QVERIFY(f.run(f.sync().syncNow()));
    // Each run looks before it creates: the record may stem from an earlier run.
    QCOMPARE(f.servers.requestCount(QStringLiteral("GET"), kSessionListPath), 2);
    QCOMPARE(f.servers.sessions().size(), 1);
    QCOMPARE(f.servers.sessions().first().endCount, 1);
    QCOMPARE(f.session(key)->syncToServer, 1);
    QCOMPARE(f.servers.duplicates(), QStringList());
}

void SyncServiceTest::heldCreateOverlappedByARunIsSentOnce() {
    SyncFixture f;
    QVERIFY2(f.ready(), qPrintable(f.error()));
    const quint32 key = f.addSession(QStringLiteral("WORK"), 0, 25);
    f.servers.injectFault(QStringLiteral("POST"), kSessionPath, Fault::hold());
    LogCapture log;
    auto reported = std::make_shared<bool>(false);
    QCoro::Task<void> report = markWhenDone(f.reporter().reportEnd(key, std::nullopt), reported);
    QVERIFY(f.pumpUntil([&] { return f.servers.heldCount() == 1; }, 5'000));

    // A run while the controller's report waits for the server leaves the session to it.
    QVERIFY(f.run(f.sync().syncNow(), 5'000));
    QVERIFY(!log.contains(QStringLiteral("[Sync] POSTing session key=%1 to server").arg(key)));
    // Asked directly, the synchroniser's step steps aside too.
    QVERIFY(f.run(f.reporter().syncSession(key), 5'000));
    QVERIFY(log.contains(QStringLiteral("[Sync] Session key=%1 is being reported by the tracking "
                                        "controller — left for the next run")
                             .arg(key)));
    f.servers.releaseHeld();
    QVERIFY(f.pumpUntil([&] { return *reported; }, 5'000));
    QVERIFY(f.run(f.sync().syncNow()));

    QCOMPARE(f.servers.requestCount(QStringLiteral("POST"), kSessionPath), 1);
    QCOMPARE(f.servers.requestCount(QStringLiteral("PUT"), kSessionPath), 1);
    QCOMPARE(f.session(key)->syncToServer, 1);
    QCOMPARE(f.servers.duplicates(), QStringList());
}

void SyncServiceTest::heldScreenshotUploadOverlappedByARunIsSentOnce() {
    SyncFixture f;
    QVERIFY2(f.ready(), qPrintable(f.error()));
    const quint32 session = f.addSession(QStringLiteral("WORK"), 0, 30, QStringLiteral("77"), 1);
    const quint32 shot = f.addScreenshot(session, 5);
    f.servers.injectFault(QStringLiteral("POST"), kActivityPath, Fault::hold());
    auto uploaded = std::make_shared<bool>(false);
    auto upload = [](ActivityUploader& uploader, quint32 key) -> QCoro::Task<void> {
        co_await uploader.upload(key, QStringLiteral("77"), std::nullopt);
    };
    QCoro::Task<void> first = markWhenDone(upload(f.activityUploader(), shot), uploaded);
    QVERIFY(f.pumpUntil([&] { return f.servers.heldCount() == 1; }, 5'000));

    QVERIFY(f.run(f.sync().syncNow(), 5'000));
    f.servers.releaseHeld();
    QVERIFY(f.pumpUntil([&] { return *uploaded; }, 5'000));
    QVERIFY(f.run(f.sync().syncNow()));

    QCOMPARE(f.servers.requestCount(QStringLiteral("POST"), kActivityPath), 1);
    QCOMPARE(f.activity(shot)->synced, 1);
    QCOMPARE(f.servers.duplicates(), QStringList());
}

void SyncServiceTest::refusedSessionDoesNotBlockLaterScreenshots() {
    SyncFixture f;
    QVERIFY2(f.ready(), qPrintable(f.error()));
    const quint32 refused = f.addSession(QStringLiteral("WORK"), 0, 30);
    for (int minute = 1; minute <= 6; ++minute) {
        f.addScreenshot(refused, minute);
    }
    const quint32 later = f.addSession(QStringLiteral("WORK"), 40, 70);
    const quint32 shot = f.addScreenshot(later, 45);
    f.servers.injectFault(QStringLiteral("POST"), kSessionPath,
                          Fault::status(400, R"({"detail":"bad task"})"), 1);

    QVERIFY(f.run(f.sync().syncNow()));
    QVERIFY(!f.session(refused)->serverSessionId);
    QCOMPARE(f.activity(shot)->synced, 1);
    QCOMPARE(f.servers.activities().size(), 1);
}

void SyncServiceTest::onlyTheSignedInEmployeesRecordsAreSent() {
    SyncFixture f;
    QVERIFY2(f.ready(), qPrintable(f.error()));
    const quint32 first = f.addSession(QStringLiteral("WORK"), 0, 30);
    f.addScreenshot(first, 5);
    f.addWindowLog(std::nullopt, 1, 2, QStringLiteral("editor"));
    // Another employee signs in on this machine.
    f.signedIn = QStringLiteral("2002");
    QVERIFY(f.run(f.sync().syncNow()));
    QCOMPARE(f.servers.requests(QStringLiteral("POST"), {}).size(), 0);
    QCOMPARE(f.session(first)->syncToServer, 0);

    f.signedIn.reset();
    QVERIFY(f.run(f.sync().syncNow()));
    QCOMPARE(f.servers.requests(QStringLiteral("POST"), {}).size(), 0);
}

QTEST_GUILESS_MAIN(SyncServiceTest)
#include "tst_sync_service.moc"
