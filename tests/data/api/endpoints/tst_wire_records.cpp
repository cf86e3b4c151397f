// What the agent reads from the server's project list and what it sends in its bodies.
#include "data/api/endpoints/WireBodies.h"
#include "data/database/models/ApplicationsUsedModel.h"
#include "data/database/models/EmpSessionModel.h"
#include "data/models/ProjectModel.h"
#include "data/models/WireFormatError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace lumetra;

namespace {

QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// 2025-03-04 10:05:09 in Europe/Berlin (the test's zone), 09:05:09 UTC.
constexpr qint64 kStart = 1741079109000;

} // namespace

class WireRecordsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void projectsAreReadWithTheirDefaults() {
        const ProjectModel p = ProjectModel::fromJson(object(R"({
            "PROJECT_ID": 12, "TITLE": "Audit",
            "tasks": [{"id": 7.9, "task_id": 301, "title": "Prepare", "burned_minutes": 125,
                       "status": null},
                      {"task_id": "T-2", "status": "OPEN"}]})"));
        QCOMPARE(p.projectId, QStringLiteral("12"));
        QCOMPARE(p.title, QStringLiteral("Audit"));
        QCOMPARE(p.projectType, QStringLiteral("TASK"));
        QCOMPARE(p.tasks.size(), 2);
        QCOMPARE(p.tasks[0].id, 7);
        QCOMPARE(p.tasks[0].taskId, QStringLiteral("301"));
        QCOMPARE(p.tasks[0].burnedFormatted(), QStringLiteral("2h 5m"));
        QCOMPARE(p.tasks[1].id, 0);
        QCOMPARE(p.tasks[1].title, QString());
        QCOMPARE(p.tasks[1].burnedFormatted(), QStringLiteral("0h 0m"));

        const ProjectModel empty = ProjectModel::fromJson(QJsonObject());
        QCOMPARE(empty.projectId, QString());
        QVERIFY(empty.tasks.isEmpty());
        QVERIFY(ProjectModel::fromJson(object(R"({"PROJECT_ID": "12", "TITLE": "x"})")) == p);
    }

    void aValueOfTheWrongTypeFailsTheWholeReading_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("numeric title") << QByteArray(R"({"TITLE": 5})");
        QTest::newRow("type not text") << QByteArray(R"({"PROJECT_TYPE": true})");
        QTest::newRow("tasks not a list") << QByteArray(R"({"tasks": {}})");
        QTest::newRow("task not an object") << QByteArray(R"({"tasks": [3]})");
        QTest::newRow("task id as text") << QByteArray(R"({"tasks": [{"id": "7"}]})");
        QTest::newRow("minutes as text") << QByteArray(R"({"tasks": [{"burned_minutes": "5"}]})");
        QTest::newRow("status a number") << QByteArray(R"({"tasks": [{"status": 1}]})");
        QTest::newRow("task title a list") << QByteArray(R"({"tasks": [{"title": []}]})");
    }
    void aValueOfTheWrongTypeFailsTheWholeReading() {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(WireFormatError,
                                 ProjectModel::fromJson(QJsonDocument::fromJson(json).object()));
    }

    void sessionBodiesCarryOnlyWhatIsKnown() {
        const QJsonObject bare = WireBodies::sessionStart(QString(), QStringLiteral("IDLE"), kStart,
                                                          std::nullopt, std::nullopt, std::nullopt);
        QCOMPARE(bare, object(R"({"employee": "", "session_type": "IDLE",
                                  "start_time": "2025-03-04 09:05:09"})"));

        EmpSessionModel s(kStart, QStringLiteral("1001"), QStringLiteral("12"),
                          QStringLiteral("WORK"), kStart, QStringLiteral("301"), kStart);
        s.endTimeMs = kStart + 2400500;
        s.durationSeconds = 2400;
        QCOMPARE(WireBodies::sessionStart(s, QStringLiteral("Lisbon")),
                 object(R"({"employee": "1001", "session_type": "WORK",
                            "start_time": "2025-03-04 09:05:09", "task_id": "301",
                            "project": "12", "login_location": "Lisbon"})"));
        QCOMPARE(WireBodies::sessionEnd(QStringLiteral("77"), s),
                 object(R"({"session_id": "77", "employee": "1001", "session_type": "WORK",
                            "start_time": "2025-03-04 09:05:09",
                            "end_time": "2025-03-04 09:45:09", "duration": 2400,
                            "project": "12"})"));
    }

    void activityBodyNamesTheSessionAsANumberWhenItIsOne() {
        QCOMPARE(WireBodies::activity(4, QStringLiteral("77"), QString(), QStringLiteral("AAA"),
                                      QStringLiteral("BBB"), kStart),
                 object(R"({"agent_activity_id": 4, "session_id": 77, "task_memo": "",
                            "screenshot_url": "data:image/png;base64,AAA",
                            "screenshot_tbn_url": "data:image/png;base64,BBB",
                            "time_stamp": "2025-03-04 09:05:09"})"));
        const QJsonObject noThumb = WireBodies::activity(
            4, QStringLiteral("s-9"), std::nullopt, QStringLiteral("AAA"), std::nullopt, kStart);
        QCOMPARE(noThumb.value(QStringLiteral("session_id")), QJsonValue(QStringLiteral("s-9")));
        QVERIFY(!noThumb.contains(QStringLiteral("screenshot_tbn_url")));
        QVERIFY(!noThumb.contains(QStringLiteral("task_memo")));
    }

    void windowLogBodySendsANullUrlAndTheWebsiteFlag() {
        ApplicationsUsedModel log;
        log.member = QStringLiteral("1001");
        log.appTitle = QStringLiteral("firefox");
        log.startTimeMs = kStart;
        QCOMPARE(WireBodies::windowLog(9, log, std::nullopt),
                 object(R"({"member": "1001", "agent_log_id": 9, "app_id": 0, "process_id": 0,
                            "app_title": "firefox", "win_url": null, "is_website": 0,
                            "platform": "linux", "start_time": "2025-03-04 09:05:09"})"));

        log.winUrl = QStringLiteral("https://example.org/");
        log.windowTitle = QStringLiteral("Example");
        log.processId = 4242;
        log.endTimeMs = kStart + 5000;
        const QJsonObject body = WireBodies::windowLog(9, log, QStringLiteral("77"));
        QCOMPARE(body.value(QStringLiteral("win_url")),
                 QJsonValue(QStringLiteral("https://example.org/")));
        QCOMPARE(body.value(QStringLiteral("is_website")), QJsonValue(1));
        QCOMPARE(body.value(QStringLiteral("session_id")), QJsonValue(77));
        QCOMPARE(body.value(QStringLiteral("process_id")), QJsonValue(4242));
        QCOMPARE(body.value(QStringLiteral("window_title")), QJsonValue(QStringLiteral("Example")));
        QCOMPARE(body.value(QStringLiteral("end_time")),
                 QJsonValue(QStringLiteral("2025-03-04 09:05:14")));
    }
};

QTEST_GUILESS_MAIN(WireRecordsTest)
#include "tst_wire_records.moc"
