// The whole road to the server over real sockets: sign in, projects, a session started and
// closed, a screenshot and a window log, with the fake servers checking every body.
#include "AgentFixture.h"
#include "app/ServiceRegistry.h"
#include "core/SystemClock.h"
#include "core/config/AppConfig.h"
#include "data/api/endpoints/ActivityApi.h"
#include "data/api/endpoints/ProjectsApi.h"
#include "data/api/endpoints/SessionApi.h"
#include "data/api/endpoints/WindowLogApi.h"
#include "data/api/endpoints/WireBodies.h"
#include "data/database/LocalDatabase.h"
#include "data/database/models/ApplicationsUsedModel.h"
#include "data/database/models/EmpSessionModel.h"
#include "fake-servers/FakeServers.h"
#include "features/auth/AuthController.h"
#include "features/auth/PlainHttpAuthTransport.h"
#include "services/credentials/MemorySecureStore.h"
#include "services/preferences/Preferences.h"
#include "support/TestCoro.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace lumetra;
using test::Agent;
using test::await;

class ServerAccessTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void signInAndSendEveryRecordKind() {
        Agent agent;
        QVERIFY2(agent.listening, qPrintable(agent.servers.errorString()));
        fake::FakeServers& servers = agent.servers;
        ServiceRegistry& registry = agent.registry;
        Preferences& preferences = agent.preferences;

        QVERIFY(await(registry.authController().login(QStringLiteral(" demo@lumetra.test "),
                                                      QStringLiteral("demo-password"))));
        QCOMPARE(registry.employeeId().value(), std::optional<QString>(QStringLiteral("1001")));
        QVERIFY(preferences.screenshotsPerHour().has_value());

        const QList<ProjectModel> projects = await(registry.projectsApi()->getMyProjects());
        QCOMPARE(projects.size(), 2);
        QVERIFY(std::any_of(projects.begin(), projects.end(), [](const ProjectModel& p) {
            return p.projectType == QStringLiteral("EXAM");
        }));
        const ProjectModel& project = projects.last();
        const TaskModel& task = project.tasks.first();

        const qint64 start = QDateTime::currentMSecsSinceEpoch() - 40 * 60 * 1000;
        EmpSessionModel session(start, *registry.employeeId().value(), project.projectId,
                                QStringLiteral("WORK"), start, QString::number(task.id), start);
        const QJsonObject startBody = WireBodies::sessionStart(session, QStringLiteral("Lisbon"));
        const QString serverId = await(registry.sessionApi()->createSession(startBody));
        QVERIFY(serverId != QStringLiteral("null"));

        // The access token runs out mid-day: the client refreshes it and sends again.
        servers.expireAccessTokens();
        const QJsonObject activity = WireBodies::activity(
            0, serverId, QString::number(task.id), QStringLiteral("iVBORw0KGgo="),
            QStringLiteral("iVBORw0KGgo="), start + 60000);
        await(registry.activityApi()->uploadActivity(activity));

        ApplicationsUsedModel log;
        log.member = session.employee;
        log.appTitle = QStringLiteral("editor");
        log.windowTitle = QStringLiteral("notes.txt");
        log.processId = 4242;
        log.startTimeMs = start + 1000;
        log.endTimeMs = start + 61000;
        log.durationSeconds = 60;
        const QJsonObject logBody = WireBodies::windowLog(0, log, serverId);
        await(registry.windowLogApi()->uploadWindowLog(logBody));

        session.endTimeMs = start + 40 * 60 * 1000;
        session.durationSeconds = 2400;
        const QJsonObject endBody = WireBodies::sessionEnd(serverId, session);
        await(registry.sessionApi()->updateSession(endBody));

        const QJsonArray list = await(registry.sessionApi()->syncSessions());
        QCOMPARE(list.size(), 1);

        for (const auto& v : servers.violations()) {
            qWarning().noquote() << v.method << v.path << v.detail;
        }
        QVERIFY(servers.violations().isEmpty());
        const auto stored = servers.sessions();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().durationSeconds(), 2400);
        QCOMPARE(stored.first().endCount, 1);
        QCOMPARE(servers.activities().size(), 1);
        QCOMPARE(servers.windowLogs().size(), 1);
        QCOMPARE(
            servers.requestCount(QStringLiteral("POST"), QStringLiteral("/lumetra/token/refresh/")),
            1);
        await(registry.dispose());
    }

    void createdSessionIdIsTakenFromWhicheverKeyCarriesIt_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("id");
        QTest::newRow("session_id") << int(fake::SessionIdKey::SessionId) << QStringLiteral("5001");
        QTest::newRow("session") << int(fake::SessionIdKey::Session) << QStringLiteral("5001");
        QTest::newRow("id") << int(fake::SessionIdKey::Id) << QStringLiteral("5001");
        QTest::newRow("none") << int(fake::SessionIdKey::None) << QStringLiteral("null");
    }
    void createdSessionIdIsTakenFromWhicheverKeyCarriesIt() {
        QFETCH(int, key);
        QFETCH(QString, id);
        fake::FakeServerConfig config;
        config.sessionIdKey = static_cast<fake::SessionIdKey>(key);
        Agent agent(config);
        QVERIFY2(agent.listening, qPrintable(agent.servers.errorString()));
        ServiceRegistry& registry = agent.registry;
        QVERIFY(await(registry.authController().login(QStringLiteral("demo@lumetra.test"),
                                                      QStringLiteral("demo-password"))));
        const QJsonObject body = WireBodies::sessionStart(
            QStringLiteral("1001"), QStringLiteral("BREAK"), QDateTime::currentMSecsSinceEpoch(),
            std::nullopt, std::nullopt, std::nullopt);
        QCOMPARE(await(registry.sessionApi()->createSession(body)), id);
        QVERIFY(agent.servers.violations().isEmpty());
    }
};

QTEST_GUILESS_MAIN(ServerAccessTest)
#include "tst_server_access.moc"
