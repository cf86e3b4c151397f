// Every body the fake receives is held against the wire records' field lists: a malformed one
// is answered 400 with what is wrong and recorded as a violation.
#include "fake-servers/FakeServers.h"
#include "support/HttpProbe.h"
#include "support/TestCoro.h"
#include "support/WireSamples.h"

#include <QJsonDocument>
#include <QTest>

using namespace lumetra;
using namespace lumetra::fake;
using test::await;
using test::ProbeReply;
namespace samples = lumetra::test::samples;

namespace {

QJsonObject with(QJsonObject object, const char* key, const QJsonValue& value) {
    object.insert(QString::fromLatin1(key), value);
    return object;
}

QJsonObject without(QJsonObject object, const char* key) {
    object.remove(QString::fromLatin1(key));
    return object;
}

QByteArray bytes(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject login() {
    return QJsonObject{{QStringLiteral("username"), QStringLiteral("demo@lumetra.test")},
                       {QStringLiteral("password"), QStringLiteral("demo-password")},
                       {QStringLiteral("app"), QStringLiteral("rari")}};
}

QString quoted(const char* text) {
    return QLatin1Char('"') + QString::fromLatin1(text) + QLatin1Char('"');
}

} // namespace

class FakeWireValidationTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        m_servers = std::make_unique<FakeServers>();
        QVERIFY2(m_servers->listen(), qPrintable(m_servers->errorString()));
        m_probe = std::make_unique<test::HttpProbe>();
        m_access = samples::signIn(*m_servers, *m_probe).access;
        // Every row meets one open session, so end records have something to close.
        const ProbeReply created =
            await(m_probe->post(m_servers->apiBaseUrl() + QStringLiteral("/lumetra/session/"),
                                samples::sessionStart(), m_access));
        QCOMPARE(created.status, 201);
        m_servers->clearReceived();
    }
    void cleanup() {
        m_probe.reset();
        m_servers.reset();
    }

    void malformedBodyIsRejectedAndRecorded_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("detail");
        const QString post = QStringLiteral("POST");
        const QString put = QStringLiteral("PUT");
        const QString token = QStringLiteral("/api/mobile-token/");
        const QString exchange = QStringLiteral("/lumetra/token/sso-exchange/");
        const QString refresh = QStringLiteral("/lumetra/token/refresh/");
        const QString session = QStringLiteral("/lumetra/session/");
        const QString activity = QStringLiteral("/lumetra/activity/");
        const QString windowLog = QStringLiteral("/lumetra/active-window-log/");
        const QString dateTime =
            QStringLiteral(" must be an API date-time (yyyy-MM-dd HH:mm:ss), got ");
        const QString png = QStringLiteral(" must be data:image/png;base64, followed by a PNG");
        const QString websiteRule = QStringLiteral(
            "\"is_website\" must be 1 when \"win_url\" is set and 0 when it is null");
        const QJsonObject start = samples::sessionStart();
        const QJsonObject end = samples::sessionEnd(QStringLiteral("5001"));
        const QJsonObject shot = samples::activity(5001);
        const QJsonObject log = samples::windowLog(5001);
        const QString jpeg = QStringLiteral("data:image/jpeg;base64,/9j/4AAQSkZJRgABAQ==");
        const QString notPng = QStringLiteral("data:image/png;base64,") +
                               QString::fromLatin1(QByteArray("GIF89a....").toBase64());

        QTest::newRow("login: no app")
            << post << token << bytes(without(login(), "app")) << QStringLiteral("missing \"app\"");
        QTest::newRow("login: other app")
            << post << token << bytes(with(login(), "app", QStringLiteral("web")))
            << QStringLiteral("\"app\" must be \"rari\"");
        QTest::newRow("login: numeric password")
            << post << token << bytes(with(login(), "password", 1234))
            << QStringLiteral("\"password\" must be a string");
        QTest::newRow("login: extra key") << post << token << bytes(with(login(), "remember", true))
                                          << QStringLiteral("unknown key \"remember\"");
        QTest::newRow("exchange: token is a number")
            << post << exchange << bytes(QJsonObject{{QStringLiteral("sso_token"), 5}})
            << QStringLiteral("\"sso_token\" must be a string or null");
        QTest::newRow("exchange: empty object")
            << post << exchange << QByteArray("{}") << QStringLiteral("missing \"sso_token\"");
        QTest::newRow("refresh: null token")
            << post << refresh << bytes(QJsonObject{{QStringLiteral("refresh"), QJsonValue::Null}})
            << QStringLiteral("\"refresh\" must be a string");

        QTest::newRow("start: ISO time with zone")
            << post << session
            << bytes(with(start, "start_time", QStringLiteral("2025-03-04T09:05:09Z")))
            << quoted("start_time") + dateTime + quoted("2025-03-04T09:05:09Z");
        QTest::newRow("start: time with fraction")
            << post << session
            << bytes(with(start, "start_time", QStringLiteral("2025-03-04 09:05:09.120")))
            << quoted("start_time") + dateTime + quoted("2025-03-04 09:05:09.120");
        QTest::newRow("start: no such day")
            << post << session
            << bytes(with(start, "start_time", QStringLiteral("2025-02-30 09:05:09")))
            << quoted("start_time") + dateTime + quoted("2025-02-30 09:05:09");
        QTest::newRow("start: time as epoch ms")
            << post << session << bytes(with(start, "start_time", 1741079109000.0))
            << quoted("start_time") + dateTime + QStringLiteral("1741079109000");
        QTest::newRow("start: lower-case type")
            << post << session << bytes(with(start, "session_type", QStringLiteral("work")))
            << QStringLiteral("\"session_type\" must be WORK, BREAK or IDLE, got \"work\"");
        QTest::newRow("start: task id as number")
            << post << session << bytes(with(start, "task_id", 4201))
            << QStringLiteral("\"task_id\" must be a task id in decimal text");
        QTest::newRow("start: task's display id")
            << post << session << bytes(with(start, "task_id", QStringLiteral("WEB-201")))
            << QStringLiteral("\"task_id\" must be a task id in decimal text");
        QTest::newRow("start: no start time")
            << post << session << bytes(without(start, "start_time"))
            << QStringLiteral("missing \"start_time\"");
        QTest::newRow("start: two faults at once")
            << post << session << bytes(with(with(start, "employee", 1001), "duration", 0))
            << QStringLiteral("\"employee\" must be a string; unknown key \"duration\"");

        QTest::newRow("end: fractional duration")
            << put << session << bytes(with(end, "duration", 5400.5))
            << QStringLiteral("\"duration\" must be an integer");
        QTest::newRow("end: duration as text")
            << put << session << bytes(with(end, "duration", QStringLiteral("5400")))
            << QStringLiteral("\"duration\" must be an integer");
        QTest::newRow("end: negative duration")
            << put << session << bytes(with(end, "duration", -5))
            << QStringLiteral("\"duration\" must not be negative");
        QTest::newRow("end: session id as number")
            << put << session << bytes(with(end, "session_id", 5001))
            << QStringLiteral("\"session_id\" must be a string");
        QTest::newRow("end: ends before it starts")
            << put << session << bytes(with(end, "end_time", QStringLiteral("2025-03-04 09:05:08")))
            << QStringLiteral("\"end_time\" is before \"start_time\"");
        QTest::newRow("end: carries the task")
            << put << session << bytes(with(end, "task_id", QStringLiteral("4201")))
            << QStringLiteral("unknown key \"task_id\"");
        QTest::newRow("end: carries the location")
            << put << session << bytes(with(end, "login_location", QStringLiteral("Lisbon")))
            << QStringLiteral("unknown key \"login_location\"");

        QTest::newRow("activity: numeric id sent as text")
            << post << activity << bytes(with(shot, "session_id", QStringLiteral("5001")))
            << QStringLiteral("\"session_id\" must be sent as a number, got \"5001\"");
        QTest::newRow("activity: the null id")
            << post << activity << bytes(with(shot, "session_id", QStringLiteral("null")))
            << QStringLiteral("\"session_id\" must be a server session id, got \"null\"");
        QTest::newRow("activity: JPEG")
            << post << activity << bytes(with(shot, "screenshot_url", jpeg))
            << quoted("screenshot_url") + png;
        QTest::newRow("activity: Base64 without prefix")
            << post << activity
            << bytes(
                   with(shot, "screenshot_url", samples::pngDataUrl().section(QLatin1Char(','), 1)))
            << quoted("screenshot_url") + png;
        QTest::newRow("activity: thumbnail that is no PNG")
            << post << activity << bytes(with(shot, "screenshot_tbn_url", notPng))
            << quoted("screenshot_tbn_url") + png;
        QTest::newRow("activity: id as text")
            << post << activity << bytes(with(shot, "agent_activity_id", QStringLiteral("7")))
            << QStringLiteral("\"agent_activity_id\" must be an integer");
        QTest::newRow("activity: no time stamp")
            << post << activity << bytes(without(shot, "time_stamp"))
            << QStringLiteral("missing \"time_stamp\"");

        QTest::newRow("window log: empty URL")
            << post << windowLog << bytes(with(with(log, "win_url", QString()), "is_website", 0))
            << QStringLiteral("\"win_url\" must be a non-empty string or null");
        QTest::newRow("window log: URL key left out")
            << post << windowLog << bytes(with(without(log, "win_url"), "is_website", 0))
            << QStringLiteral("missing \"win_url\"");
        QTest::newRow("window log: website flag as boolean")
            << post << windowLog << bytes(with(log, "is_website", true))
            << QStringLiteral("\"is_website\" must be the number 0 or 1");
        QTest::newRow("window log: URL but flag 0")
            << post << windowLog << bytes(with(log, "is_website", 0)) << websiteRule;
        QTest::newRow("window log: flag 1 without URL")
            << post << windowLog << bytes(with(log, "win_url", QJsonValue::Null)) << websiteRule;
        QTest::newRow("window log: app id not 0")
            << post << windowLog << bytes(with(log, "app_id", 3))
            << QStringLiteral("\"app_id\" must be 0");
        QTest::newRow("window log: other platform")
            << post << windowLog << bytes(with(log, "platform", QStringLiteral("darwin")))
            << QStringLiteral("\"platform\" must be \"win32\" or \"linux\"");
        QTest::newRow("window log: fractional process id")
            << post << windowLog << bytes(with(log, "process_id", 12.5))
            << QStringLiteral("\"process_id\" must be an integer");
        QTest::newRow("window log: ends before it starts")
            << post << windowLog
            << bytes(with(log, "end_time", QStringLiteral("2025-03-04 09:09:59")))
            << QStringLiteral("\"end_time\" is before \"start_time\"");

        QTest::newRow("body: array") << post << session << QByteArray("[1,2]")
                                     << QStringLiteral("body is not a JSON object");
        QTest::newRow("body: not JSON") << post << windowLog << QByteArray("session=5001")
                                        << QStringLiteral("body is not a JSON object");
    }
    void malformedBodyIsRejectedAndRecorded() {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, detail);
        const bool account = path == QStringLiteral("/api/mobile-token/");
        const QString base = account ? m_servers->accountBaseUrl() : m_servers->apiBaseUrl();

        const ProbeReply reply =
            await(m_probe->send(method.toLatin1(), base + path, body, m_access));

        QCOMPARE(reply.status, 400);
        QCOMPARE(reply.detail(), detail);
        const auto violations = m_servers->violations();
        QCOMPARE(violations.size(), 1);
        QCOMPARE(violations.first().method, method);
        QCOMPARE(violations.first().path, path);
        QCOMPARE(violations.first().detail, detail);
        QCOMPARE(violations.first().body, body);
        // Nothing of a rejected body is kept.
        QCOMPARE(m_servers->sessions().size(), 1);
        QVERIFY(m_servers->sessions().first().isOpen());
        QVERIFY(m_servers->activities().isEmpty());
        QVERIFY(m_servers->windowLogs().isEmpty());
    }

    void wrongContentTypeIsAViolation() {
        const ProbeReply reply = await(
            m_probe->send("POST", m_servers->apiBaseUrl() + QStringLiteral("/lumetra/session/"),
                          bytes(samples::sessionStart()), m_access, "text/plain"));
        QCOMPARE(reply.status, 400);
        QCOMPARE(reply.detail(), QStringLiteral("Content-Type must be application/json"));
        QCOMPARE(m_servers->violations().size(), 1);
    }

    void wellFormedVariantsAreAccepted_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        const QString post = QStringLiteral("POST");
        const QString session = QStringLiteral("/lumetra/session/");
        const QString windowLog = QStringLiteral("/lumetra/active-window-log/");
        const QString activity = QStringLiteral("/lumetra/activity/");
        const QJsonObject log = samples::windowLog(5001);
        QJsonObject bare = samples::sessionStart();
        for (const char* key : {"task_id", "project", "login_location"}) {
            bare = without(bare, key);
        }

        QTest::newRow("start: only required keys, no employee id")
            << post << session << with(bare, "employee", QString());
        QTest::newRow("start: break")
            << post << session << with(bare, "session_type", QStringLiteral("BREAK"));
        QTest::newRow("start: idle at midnight UTC")
            << post << session
            << with(with(bare, "session_type", QStringLiteral("IDLE")), "start_time",
                    QStringLiteral("2025-01-01 00:00:00"));
        QTest::newRow("end: no project, zero seconds")
            << QStringLiteral("PUT") << session
            << with(with(without(samples::sessionEnd(QStringLiteral("5001")), "project"),
                         "duration", 0),
                    "end_time", QStringLiteral("2025-03-04 09:05:09"));
        QTest::newRow("activity: no thumbnail, no memo, text session id")
            << post << activity
            << with(without(without(samples::activity(5001), "screenshot_tbn_url"), "task_memo"),
                    "session_id", QStringLiteral("sess-9f2"));
        QTest::newRow("activity: empty memo")
            << post << activity << with(samples::activity(5001), "task_memo", QString());
        QTest::newRow("window log: no URL, open, outside a session")
            << post << windowLog
            << without(
                   without(without(with(with(log, "win_url", QJsonValue::Null), "is_website", 0),
                                   "window_title"),
                           "end_time"),
                   "session_id");
    }
    void wellFormedVariantsAreAccepted() {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        const ProbeReply reply = await(m_probe->send(
            method.toLatin1(), m_servers->apiBaseUrl() + path, bytes(body), m_access));
        QVERIFY2(reply.status / 100 == 2, reply.body.constData());
        QVERIFY(m_servers->violations().isEmpty());
    }

    void geolocationQueryIsChecked_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("wellFormed");
        QTest::newRow("as the agent asks")
            << QStringLiteral("?fields=city,regionName,country,status") << true;
        QTest::newRow("no query") << QString() << false;
        QTest::newRow("fields reordered")
            << QStringLiteral("?fields=status,city,regionName,country") << false;
        QTest::newRow("extra item")
            << QStringLiteral("?fields=city,regionName,country,status&lang=de") << false;
    }
    void geolocationQueryIsChecked() {
        QFETCH(QString, query);
        QFETCH(bool, wellFormed);
        const ProbeReply reply =
            await(m_probe->get(m_servers->geoBaseUrl() + QStringLiteral("/json") + query));
        QCOMPARE(reply.status, wellFormed ? 200 : 400);
        QCOMPARE(m_servers->violations().size(), wellFormed ? 0 : 1);
        if (!wellFormed) {
            QCOMPARE(reply.detail(),
                     QStringLiteral("query must be fields=city,regionName,country,status"));
        }
    }

    // A test that makes the server fail still learns that the body was malformed.
    void violationIsRecordedWhateverIsAnswered() {
        const QString path = QStringLiteral("/lumetra/activity/");
        m_servers->injectFault(QStringLiteral("POST"), path, Fault::status(503));
        const QJsonObject bad = with(samples::activity(5001), "session_id", QStringLiteral("5001"));
        const ProbeReply reply =
            await(m_probe->post(m_servers->apiBaseUrl() + path, bad, m_access));
        QCOMPARE(reply.status, 503);
        QCOMPARE(m_servers->violations().size(), 1);
    }

private:
    std::unique_ptr<FakeServers> m_servers;
    std::unique_ptr<test::HttpProbe> m_probe;
    QString m_access;
};

QTEST_GUILESS_MAIN(FakeWireValidationTest)
#include "tst_fake_wire_validation.moc"
