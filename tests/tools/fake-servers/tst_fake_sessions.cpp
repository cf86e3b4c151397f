// Sessions, activities, window logs, projects and the geolocation answer of the fake servers.
#include "core/VirtualClock.h"
#include "fake-servers/FakeServers.h"
#include "support/HttpProbe.h"
#include "support/TestCoro.h"
#include "support/WireSamples.h"

#include <QJsonArray>
#include <QTest>

using namespace lumetra;
using namespace lumetra::fake;
using test::await;
using test::ProbeReply;
namespace samples = lumetra::test::samples;

Q_DECLARE_METATYPE(lumetra::fake::SessionIdKey)

namespace {

// 2025-03-04 09:05:09 UTC, the start of the sample session.
constexpr qint64 kSampleStartMs = 1741079109000;

QJsonObject findTask(const QJsonArray& projects, int id) {
    for (const QJsonValue& project : projects) {
        for (const QJsonValue& task : project[QStringLiteral("tasks")].toArray()) {
            if (task[QStringLiteral("id")].toInt() == id) {
                return task.toObject();
            }
        }
    }
    return {};
}

} // namespace

class FakeSessionsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        m_clock = std::make_unique<VirtualClock>(kSampleStartMs);
        FakeServerConfig config;
        config.clock = m_clock.get();
        // Open sessions are watched for hours here; the token must not be what fails.
        config.accessTokenLifetimeMs = 24 * 3600 * 1000;
        m_servers = std::make_unique<FakeServers>(config);
        QVERIFY2(m_servers->listen(), qPrintable(m_servers->errorString()));
        m_probe = std::make_unique<test::HttpProbe>();
        m_access = samples::signIn(*m_servers, *m_probe).access;
    }
    void cleanup() {
        m_probe.reset();
        m_servers.reset();
    }

    void sessionStartEndAndListRoundTrip() {
        const QJsonObject start = samples::sessionStart();
        const ProbeReply created = await(m_probe->post(api("/lumetra/session/"), start, m_access));
        QCOMPARE(created.status, 201);
        QCOMPARE(created.object(), (QJsonObject{{QStringLiteral("session_id"), kFirstSessionId}}));

        const QString id = QString::number(kFirstSessionId);
        const QJsonObject end = samples::sessionEnd(id);
        QCOMPARE(await(m_probe->put(api("/lumetra/session/"), end, m_access)).status, 200);

        const ProbeReply listed = await(m_probe->get(api("/lumetra/session/sync/"), m_access));
        QCOMPARE(listed.status, 200);
        const QJsonArray list = listed.array();
        QCOMPARE(list.size(), 1);
        const QJsonObject item = list.first().toObject();
        QCOMPARE(item.value(QStringLiteral("session_id")).toInt(), kFirstSessionId);
        QCOMPARE(item.value(QStringLiteral("start_time")).toString(),
                 QStringLiteral("2025-03-04 09:05:09"));
        QCOMPARE(item.value(QStringLiteral("end_time")).toString(),
                 QStringLiteral("2025-03-04 10:35:09"));
        QCOMPARE(item.value(QStringLiteral("duration")).toInt(), 5400);
        QCOMPARE(item.value(QStringLiteral("session_duration")).toInt(), 90);
        QCOMPARE(item.value(QStringLiteral("task_id"))[QStringLiteral("id")].toInteger(), 4201);
        QCOMPARE(item.value(QStringLiteral("project")).toString(), QStringLiteral("302"));
        QCOMPARE(item.value(QStringLiteral("session_type")).toString(), QStringLiteral("WORK"));

        const auto table = m_servers->sessions();
        QCOMPARE(table.size(), 1);
        QCOMPARE(table.first().start, start);
        QCOMPARE(table.first().end, end);
        QCOMPARE(table.first().endCount, 1);
        QCOMPARE(
            m_servers->receivedBodies(QStringLiteral("PUT"), QStringLiteral("/lumetra/session/")),
            QList<QJsonObject>{end});
        QCOMPARE(m_servers->requestCount(QString(), QStringLiteral("/lumetra/session/")), 2);
        QVERIFY(m_servers->violations().isEmpty());
    }

    void openSessionIsListedWithRunningMinutes() {
        QJsonObject start = samples::sessionStart();
        start.remove(QStringLiteral("task_id"));
        start.remove(QStringLiteral("project"));
        await(m_probe->post(api("/lumetra/session/"), samples::sessionStart(), m_access));
        await(m_probe->post(api("/lumetra/session/"), start, m_access));
        m_clock->advance((95 * 60 + 59) * 1000);

        const QJsonArray list =
            await(m_probe->get(api("/lumetra/session/sync/"), m_access)).array();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(1)[QStringLiteral("session_id")].toInt(), kFirstSessionId + 1);
        for (const QJsonValue& item : list) {
            QVERIFY(item[QStringLiteral("end_time")].isNull());
            QVERIFY(item[QStringLiteral("duration")].isNull());
            QCOMPARE(item[QStringLiteral("session_duration")].toInt(), 95);
        }
        QVERIFY(list.at(1)[QStringLiteral("task_id")].isNull());
        QVERIFY(list.at(1)[QStringLiteral("project")].isNull());
    }

    void endOfUnknownSessionIs404_data() {
        QTest::addColumn<QString>("sessionId");
        QTest::newRow("never created") << QStringLiteral("9999");
        QTest::newRow("not a number") << QStringLiteral("abc");
        QTest::newRow("the null id") << QStringLiteral("null");
    }
    void endOfUnknownSessionIs404() {
        QFETCH(QString, sessionId);
        await(m_probe->post(api("/lumetra/session/"), samples::sessionStart(), m_access));
        const ProbeReply reply =
            await(m_probe->put(api("/lumetra/session/"), samples::sessionEnd(sessionId), m_access));
        QCOMPARE(reply.status, 404);
        QVERIFY(!reply.detail().isEmpty());
        QVERIFY(m_servers->sessions().first().isOpen());
    }

    void createReplyCarriesIdUnderConfiguredKey_data() {
        QTest::addColumn<SessionIdKey>("key");
        QTest::addColumn<QJsonObject>("reply");
        const int id = kFirstSessionId;
        QTest::newRow("session_id")
            << SessionIdKey::SessionId << QJsonObject{{QStringLiteral("session_id"), id}};
        QTest::newRow("session") << SessionIdKey::Session
                                 << QJsonObject{{QStringLiteral("session"), id}};
        QTest::newRow("id") << SessionIdKey::Id << QJsonObject{{QStringLiteral("id"), id}};
        QTest::newRow("none") << SessionIdKey::None << QJsonObject{};
    }
    void createReplyCarriesIdUnderConfiguredKey() {
        QFETCH(SessionIdKey, key);
        QFETCH(QJsonObject, reply);
        m_servers->config().sessionIdKey = key;
        const ProbeReply created =
            await(m_probe->post(api("/lumetra/session/"), samples::sessionStart(), m_access));
        QCOMPARE(created.status, 201);
        QCOMPARE(created.object(), reply);
        // The server keeps the session whether or not it tells the id.
        QCOMPARE(m_servers->sessions().size(), 1);
    }

    // The list names the task as the server keeps it, whose text id is not the number sent.
    void sessionListGivesTheTask_data() {
        QTest::addColumn<bool>("asObject");
        QTest::addColumn<QJsonValue>("task");
        QTest::newRow("object") << true
                                << QJsonValue(QJsonObject{
                                       {QStringLiteral("id"), 4201},
                                       {QStringLiteral("task_id"), QStringLiteral("WEB-201")},
                                       {QStringLiteral("title"),
                                        QStringLiteral("Design the landing page")}});
        QTest::newRow("number") << false << QJsonValue(4201);
    }
    void sessionListGivesTheTask() {
        QFETCH(bool, asObject);
        QFETCH(QJsonValue, task);
        m_servers->config().sessionListTaskAsObject = asObject;
        await(m_probe->post(api("/lumetra/session/"), samples::sessionStart(), m_access));
        const QJsonArray list =
            await(m_probe->get(api("/lumetra/session/sync/"), m_access)).array();
        QCOMPARE(list.first()[QStringLiteral("task_id")], task);
    }

    void myTasksListsTheSeededProjects() {
        const ProbeReply reply = await(m_probe->get(api("/lumetra/my-tasks/"), m_access));
        QCOMPARE(reply.status, 200);
        const QJsonArray projects = reply.array();
        QCOMPARE(projects.size(), 2);
        QStringList types;
        for (const QJsonValue& project : projects) {
            QCOMPARE(project.toObject().keys(),
                     (QStringList{QStringLiteral("PROJECT_ID"), QStringLiteral("PROJECT_TYPE"),
                                  QStringLiteral("TITLE"), QStringLiteral("tasks")}));
            types << project[QStringLiteral("PROJECT_TYPE")].toString();
            QVERIFY(!project[QStringLiteral("tasks")].toArray().isEmpty());
            for (const QJsonValue& task : project[QStringLiteral("tasks")].toArray()) {
                QVERIFY(task[QStringLiteral("id")].isDouble());
                QVERIFY(task[QStringLiteral("task_id")].isString());
                QVERIFY(task[QStringLiteral("title")].isString());
                QVERIFY(task[QStringLiteral("burned_minutes")].isDouble());
                QVERIFY(task[QStringLiteral("status")].isString() ||
                        task[QStringLiteral("status")].isNull());
            }
        }
        QCOMPARE(types, (QStringList{QStringLiteral("EXAM"), QStringLiteral("TASK")}));
    }

    // Only closed work sessions burn a task's time.
    void closedWorkSessionsAddToBurnedMinutes() {
        const QString session = QStringLiteral("/lumetra/session/");
        const auto closeAs = [&](const QString& type, int seconds) {
            QJsonObject start = samples::sessionStart();
            start.insert(QStringLiteral("session_type"), type);
            const int id = await(m_probe->post(m_servers->apiBaseUrl() + session, start, m_access))
                               .object()
                               .value(QStringLiteral("session_id"))
                               .toInt();
            QJsonObject end = samples::sessionEnd(QString::number(id));
            end.insert(QStringLiteral("session_type"), type);
            end.insert(QStringLiteral("duration"), seconds);
            await(m_probe->put(m_servers->apiBaseUrl() + session, end, m_access));
        };
        const int before =
            findTask(await(m_probe->get(api("/lumetra/my-tasks/"), m_access)).array(), 4201)
                .value(QStringLiteral("burned_minutes"))
                .toInt();
        closeAs(QStringLiteral("WORK"), 5400);
        closeAs(QStringLiteral("WORK"), 1830);
        closeAs(QStringLiteral("BREAK"), 600);
        await(m_probe->post(api("/lumetra/session/"), samples::sessionStart(), m_access));

        const QJsonArray projects =
            await(m_probe->get(api("/lumetra/my-tasks/"), m_access)).array();
        QCOMPARE(findTask(projects, 4201).value(QStringLiteral("burned_minutes")).toInt(),
                 before + (5400 + 1830) / 60);
        QCOMPARE(findTask(projects, 4202).value(QStringLiteral("burned_minutes")).toInt(), 30);
    }

    void activitiesAndWindowLogsAreKeptInOrder() {
        const QJsonObject first = samples::activity(5001);
        QJsonObject second = first;
        second.insert(QStringLiteral("agent_activity_id"), 8);
        const QJsonObject log = samples::windowLog(5001);
        QCOMPARE(await(m_probe->post(api("/lumetra/activity/"), first, m_access)).status, 201);
        QCOMPARE(await(m_probe->post(api("/lumetra/activity/"), second, m_access)).status, 201);
        QCOMPARE(await(m_probe->post(api("/lumetra/active-window-log/"), log, m_access)).status,
                 201);
        QCOMPARE(m_servers->activities(), (QList<QJsonObject>{first, second}));
        QCOMPARE(m_servers->windowLogs(), QList<QJsonObject>{log});
        QCOMPARE(
            m_servers->requestCount(QStringLiteral("POST"), QStringLiteral("/lumetra/activity/")),
            2);
    }

    void geolocationAnswersAsConfigured() {
        const QString url =
            m_servers->geoBaseUrl() + QStringLiteral("/json?fields=city,regionName,country,status");
        const ProbeReply first = await(m_probe->get(url));
        QCOMPARE(first.object(),
                 (QJsonObject{{QStringLiteral("status"), QStringLiteral("success")},
                              {QStringLiteral("city"), QStringLiteral("Lisbon")},
                              {QStringLiteral("regionName"), QStringLiteral("Lisbon")},
                              {QStringLiteral("country"), QStringLiteral("Portugal")}}));
        m_servers->config().geo.status = QStringLiteral("fail");
        m_servers->config().geo.city = QStringLiteral("Porto");
        const QJsonObject failing = await(m_probe->get(url)).object();
        QCOMPARE(failing.value(QStringLiteral("status")).toString(), QStringLiteral("fail"));
        QCOMPARE(failing.value(QStringLiteral("city")).toString(), QStringLiteral("Porto"));
    }

    // Each role answers its own paths only, so a request sent to the wrong host fails.
    void pathsBelongToTheirOwnHost_data() {
        QTest::addColumn<int>("role");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        const int accountRole = int(FakeRole::Account);
        const int apiRole = int(FakeRole::Api);
        const int geoRole = int(FakeRole::Geo);
        QTest::newRow("session on the account server")
            << accountRole << QByteArray("POST") << QStringLiteral("/lumetra/session/") << 404;
        QTest::newRow("session on the geolocation service")
            << geoRole << QByteArray("POST") << QStringLiteral("/lumetra/session/") << 404;
        QTest::newRow("password check on the API server")
            << apiRole << QByteArray("POST") << QStringLiteral("/api/mobile-token/") << 404;
        QTest::newRow("city on the API server")
            << apiRole << QByteArray("GET") << QStringLiteral("/json") << 404;
        QTest::newRow("unknown API path")
            << apiRole << QByteArray("GET") << QStringLiteral("/lumetra/sessions/") << 404;
        QTest::newRow("wrong method")
            << apiRole << QByteArray("DELETE") << QStringLiteral("/lumetra/session/") << 405;
        QTest::newRow("password check by GET")
            << accountRole << QByteArray("GET") << QStringLiteral("/api/mobile-token/") << 405;
    }
    void pathsBelongToTheirOwnHost() {
        QFETCH(int, role);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        const QString url = m_servers->baseUrl(FakeRole(role)) + path;
        const ProbeReply reply = await(m_probe->send(method, url, {}, m_access));
        QCOMPARE(reply.status, status);
        QVERIFY(!reply.detail().isEmpty());
        QVERIFY(m_servers->sessions().isEmpty());
    }

    void exchangeReplyFollowsTheCompany() {
        m_servers->config().company.companyName = QString();
        m_servers->config().company.screenshotsPerHour = -1;
        m_servers->config().company.empId = 77;
        const QJsonObject credentials{
            {QStringLiteral("username"), QStringLiteral("demo@lumetra.test")},
            {QStringLiteral("password"), QStringLiteral("demo-password")},
            {QStringLiteral("app"), QStringLiteral("rari")}};
        const QJsonObject sso =
            await(m_probe->post(m_servers->accountBaseUrl() + QStringLiteral("/api/mobile-token/"),
                                credentials))
                .object();
        const QJsonObject body{{QStringLiteral("sso_token"), sso.value(QStringLiteral("token"))}};
        const QJsonObject reply =
            await(m_probe->post(api("/lumetra/token/sso-exchange/"), body)).object();
        QCOMPARE(reply.value(QStringLiteral("emp_id")).toInt(), 77);
        QVERIFY(!reply.contains(QStringLiteral("company_name")));
        QVERIFY(!reply.contains(QStringLiteral("settings")));
    }

private:
    QString api(const char* path) const {
        return m_servers->apiBaseUrl() + QString::fromLatin1(path);
    }

    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<FakeServers> m_servers;
    std::unique_ptr<test::HttpProbe> m_probe;
    QString m_access;
};

QTEST_GUILESS_MAIN(FakeSessionsTest)
#include "tst_fake_sessions.moc"
