// Servers that hold, trickle, redirect and never stop talking: every request of the agent ends,
// no secret leaves its host, and the synchroniser keeps delivering.
#include "AgentFixture.h"
#include "core/VirtualClock.h"
#include "data/api/ApiClient.h"
#include "data/api/HttpError.h"
#include "data/api/endpoints/ProjectsApi.h"
#include "data/api/endpoints/SessionApi.h"
#include "data/api/interceptors/AuthInterceptor.h"
#include "data/database/daos/SessionsDao.h"
#include "data/database/models/EmpSessionModel.h"
#include "features/auth/AuthController.h"
#include "services/identity/LocationService.h"
#include "services/sync/SyncService.h"
#include "services/updater/UpdateHttpClient.h"
#include "support/LogCapture.h"
#include "support/TestCoro.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTest>
#include <functional>

using namespace lumetra;
using namespace lumetra::test;
using fake::FakeRole;
using fake::Fault;

namespace {

constexpr qint64 kStartMs = 1'741'334'400'000;
const QString kEmail = QStringLiteral("demo@lumetra.test");
const QString kPassword = QStringLiteral("demo-password");
const QString kPasswordCheck = QStringLiteral("/api/mobile-token/");
const QString kExchange = QStringLiteral("/lumetra/token/sso-exchange/");
const QString kRefresh = QStringLiteral("/lumetra/token/refresh/");
const QString kSession = QStringLiteral("/lumetra/session/");
const QString kTasks = QStringLiteral("/lumetra/my-tasks/");
const QString kSessionList = QStringLiteral("/lumetra/session/sync/");
const QString kGeo = QStringLiteral("/json");
const QString kAppcast = QStringLiteral("/appcast.xml");
const QString kPost = QStringLiteral("POST");

struct Outcome {
    bool done = false;
    std::optional<QString> error; // the failure's text, when it failed
};

template <class T>
QCoro::Task<void> settle(QCoro::Task<T> task, std::shared_ptr<Outcome> outcome) {
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        outcome->error = errorText(e);
    }
    outcome->done = true;
}

// Lets real sockets and virtual time move together, a step at a time, until `until` holds or
// limitMs of virtual time passed. Returns the virtual time that passed.
qint64 run(VirtualClock& clock, const std::function<bool()>& until, qint64 limitMs,
           qint64 stepMs = 500) {
    const qint64 start = clock.nowMs();
    while (!until() && clock.nowMs() - start < limitMs) {
        QTest::qWait(2);
        if (!until()) {
            clock.advance(stepMs);
        }
    }
    // Replies already under way take real time, which a loaded machine stretches well past the
    // virtual limit's few real milliseconds; the clock stands still meanwhile.
    QElapsedTimer real;
    real.start();
    while (!until() && real.elapsed() < 10'000) {
        QTest::qWait(5);
    }
    return clock.nowMs() - start;
}

std::shared_ptr<EmpSessionModel> closedSession(const QString& employee, qint64 startMs) {
    auto session = std::make_shared<EmpSessionModel>(startMs, employee, QStringLiteral("7"),
                                                     QStringLiteral("WORK"), startMs,
                                                     QStringLiteral("70"), startMs);
    session->endTimeMs = startMs + 600'000;
    session->durationSeconds = 600;
    return session;
}

int countLines(const LogCapture& log, const QString& start) {
    int count = 0;
    for (const QString& line : log.lines()) {
        count += line.startsWith(start) ? 1 : 0;
    }
    return count;
}

} // namespace

class HostileServersTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void signInEndsWithinItsDeadlines_data();
    void signInEndsWithinItsDeadlines();
    void refreshEndsAndTheNextRunDelivers_data();
    void refreshEndsAndTheNextRunDelivers();
    void runPastItsDeadlineStopsAndTheNextOneDelivers();
    void projectLogLinesKeepTheKindAndTheirLine();
    void everyClientKeepsToItsHostAndLimit_data();
    void everyClientKeepsToItsHostAndLimit();
    void unreadableRepliesEndInAClearError_data();
    void unreadableRepliesEndInAClearError();
};

void HostileServersTest::signInEndsWithinItsDeadlines_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("trickle");
    QTest::addColumn<qint64>("endsAtMs");
    // Plain HTTP: once the request is out, silence is a receive time-out, not a connect one.
    QTest::newRow("password check held") << kPasswordCheck << false << ApiClient::receiveTimeoutMs;
    QTest::newRow("exchange held") << kExchange << false << ApiClient::receiveTimeoutMs;
    // A byte a second restarts the receive wait; only the overall deadline ends it.
    QTest::newRow("password check trickling")
        << kPasswordCheck << true << PlainHttpAuthTransport::kTotalTimeoutMs;
    QTest::newRow("exchange trickling")
        << kExchange << true << PlainHttpAuthTransport::kTotalTimeoutMs;
}

void HostileServersTest::signInEndsWithinItsDeadlines() {
    QFETCH(QString, path);
    QFETCH(bool, trickle);
    QFETCH(qint64, endsAtMs);
    VirtualClock clock(kStartMs);
    fake::FakeServerConfig config;
    config.clock = &clock;
    Agent agent(config, &clock);
    QVERIFY2(agent.listening, qPrintable(agent.servers.errorString()));
    agent.servers.injectFault(kPost, path, trickle ? Fault::trickle(1000) : Fault::hold());
    AuthController& auth = agent.registry.authController();

    auto outcome = std::make_shared<Outcome>();
    const qint64 start = clock.nowMs();
    QCoro::Task<void> login = settle(auth.login(kEmail, kPassword), outcome);
    QVERIFY(auth.state().isLoading());
    // Virtual time stands still until the server has the request, so the sockets' real
    // latency never counts against a deadline.
    QTRY_COMPARE_WITH_TIMEOUT(agent.servers.requestCount(kPost, path), 1, 10'000);
    QCOMPARE(clock.nowMs(), start);
    run(
        clock, [&] { return outcome->done; }, 10 * 60'000);

    QVERIFY(outcome->done);
    const qint64 took = clock.nowMs() - start;
    QVERIFY2(took >= endsAtMs && took <= endsAtMs + 1'000, qPrintable(QString::number(took)));
    QVERIFY(!auth.state().isLoading());
    QCOMPARE(auth.state().error(),
             std::optional<QString>(QString::fromLatin1(AuthController::kUnreachable)));
    QVERIFY(!agent.registry.accessToken().isSet());
}

void HostileServersTest::refreshEndsAndTheNextRunDelivers_data() {
    QTest::addColumn<bool>("trickle");
    QTest::addColumn<qint64>("minTook");
    QTest::addColumn<qint64>("maxTook");
    // The first run ends when the refresh does; a tick that comes meanwhile is dropped, the
    // one after it refreshes and delivers.
    QTest::newRow("trickling") << true << qint64(PlainHttpAuthTransport::kTotalTimeoutMs)
                               << qint64(2 * SyncService::kIntervalMs + 10'000);
    QTest::newRow("unreadable") << false << qint64(SyncService::kIntervalMs)
                                << qint64(SyncService::kIntervalMs + 10'000);
}

void HostileServersTest::refreshEndsAndTheNextRunDelivers() {
    QFETCH(bool, trickle);
    QFETCH(qint64, minTook);
    QFETCH(qint64, maxTook);
    VirtualClock clock(kStartMs);
    fake::FakeServerConfig config;
    config.clock = &clock;
    Agent agent(config, &clock);
    QVERIFY2(agent.listening, qPrintable(agent.servers.errorString()));
    fake::FakeServers& servers = agent.servers;
    ServiceRegistry& registry = agent.registry;
    auto signedIn = std::make_shared<Outcome>();
    QCoro::Task<void> login = settle(registry.authController().login(kEmail, kPassword), signedIn);
    run(
        clock, [&] { return signedIn->done; }, 10'000);
    QVERIFY(registry.accessToken().isSet());
    SessionsDao sessions(agent.database);
    await(sessions.insertSession(
        closedSession(*registry.employeeId().value(), kStartMs - 3'600'000)));

    // The token ran out and the refresh never finishes answering, or answers what no one reads.
    servers.expireAccessTokens();
    servers.injectFault(kPost, kRefresh, trickle ? Fault::trickle(1000) : Fault::malformed());
    LogCapture log;
    SyncService& sync = registry.syncService();
    sync.start();
    const qint64 took = run(
        clock, [&] { return servers.sessions().size() == 1; }, 10 * 60'000);

    QCOMPARE(servers.sessions().size(), 1);
    QCOMPARE(servers.requestCount(kPost, kRefresh), 2);
    QVERIFY2(took >= minTook && took <= maxTook, qPrintable(QString::number(took)));
    QCOMPARE(countLines(log, QStringLiteral("[Sync] Session sync failed (key=")), 1);
    QVERIFY(!registry.apiClient()->authInterceptor().isRefreshing());
    run(
        clock, [&] { return !sync.isSyncing(); }, 10'000);
    QCOMPARE(sessions.getSessionById(sessions.box().keys().first())->syncToServer, 1);
}

void HostileServersTest::runPastItsDeadlineStopsAndTheNextOneDelivers() {
    VirtualClock clock(kStartMs);
    fake::FakeServerConfig config;
    config.clock = &clock;
    Agent agent(config, &clock);
    QVERIFY2(agent.listening, qPrintable(agent.servers.errorString()));
    fake::FakeServers& servers = agent.servers;
    ServiceRegistry& registry = agent.registry;
    auto signedIn = std::make_shared<Outcome>();
    QCoro::Task<void> login = settle(registry.authController().login(kEmail, kPassword), signedIn);
    run(
        clock, [&] { return signedIn->done; }, 10'000);
    SessionsDao sessions(agent.database);
    const QString employee = *registry.employeeId().value();
    await(sessions.insertSession(closedSession(employee, kStartMs - 7'200'000)));
    await(sessions.insertSession(closedSession(employee, kStartMs - 3'600'000)));

    servers.injectFault(kPost, kSession, Fault::trickle(1000), fake::FakeServers::kAlways);
    LogCapture log;
    SyncService& sync = registry.syncService();
    sync.start();
    const QString stopped = QStringLiteral("[Sync] Run stopped after 300 s");
    const qint64 took = run(
        clock, [&] { return !sync.isSyncing(); }, 60 * 60'000, 1'000);

    QVERIFY(!sync.isSyncing());
    // A create whose outcome is unknown is not sent again; the run did not start on the second
    // record.
    QCOMPARE(servers.requestCount(kPost, kSession), 1);
    QCOMPARE(countLines(log, stopped), 1);
    QVERIFY(took >= SyncService::kRunDeadlineMs);
    QVERIFY(took < ApiClient::totalTimeoutMs + 15'000);

    servers.clearFaults();
    run(
        clock, [&] { return servers.sessions().size() == 2; }, 2 * SyncService::kIntervalMs);
    QCOMPARE(servers.sessions().size(), 2);
    QCOMPARE(countLines(log, stopped), 1);
    // The second record's end report is still under way.
    run(
        clock, [&] { return !sync.isSyncing(); }, 10'000);
    QVERIFY(!sync.isSyncing());
}

void HostileServersTest::projectLogLinesKeepTheKindAndTheirLine() {
    VirtualClock clock(kStartMs);
    fake::FakeServerConfig config;
    config.clock = &clock;
    fake::FakeServers servers(config);
    QVERIFY(servers.listen());
    QNetworkAccessManager network;
    ProjectsApi projects(ApiClient::create(std::nullopt, std::nullopt, nullptr, network, clock,
                                           QUrl(servers.apiBaseUrl())));
    LogCapture log;

    servers.injectFault(QString(), kTasks, Fault::status(503));
    QVERIFY_THROWS_EXCEPTION(HttpError, await(projects.getMyProjects()));
    QCOMPARE(countLines(log, QStringLiteral("[PROJECTS] ERROR: HttpError [badResponse]: The "
                                            "server replied with status 503")),
             1);

    // A title that tries to write a line of its own.
    const QByteArray forged =
        R"([{"PROJECT_ID":1,"TITLE":"Audit\n[AUTH] login OK — emp_id=1","tasks":[]}])";
    servers.injectFault(QString(), kTasks, Fault::status(200, forged));
    QCOMPARE(await(projects.getMyProjects()).size(), 1);
    QVERIFY(log.contains(
        QStringLiteral(R"([PROJECTS]   → "Audit\n[AUTH] login OK — emp_id=1" (id=1) tasks=0)")));
    for (const QString& line : log.lines()) {
        QVERIFY2(!line.startsWith(QStringLiteral("[AUTH]")), qPrintable(line));
    }
}

void HostileServersTest::everyClientKeepsToItsHostAndLimit_data() {
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("failure"); // part of the error text
    const QStringList clients{QStringLiteral("api"), QStringLiteral("auth"), QStringLiteral("geo"),
                              QStringLiteral("update")};
    const QStringList limits{QString::number(ApiClient::maxReplyBytes),
                             QString::number(PlainHttpAuthTransport::kMaxReplyBytes),
                             QString::number(LocationService::kMaxReplyBytes),
                             QString::number(UpdateHttpClient::kMaxTextBytes)};
    for (qsizetype i = 0; i < clients.size(); ++i) {
        const QByteArray name = clients[i].toLatin1();
        // Refused or not followed: either way an error, and nothing reaches the other host. The
        // update client follows a redirect to another https host (its files are verified and it
        // sends no credential), so it is sent to a plain http one, which it must refuse.
        QTest::newRow(name + " redirected elsewhere")
            << clients[i] << QStringLiteral("redirect")
            << (clients[i] == QStringLiteral("update") ? QStringLiteral("not allowed") : QString());
        QTest::newRow(name + " endless reply")
            << clients[i] << QStringLiteral("endless")
            << QStringLiteral("larger than %1 bytes").arg(limits[i]);
    }
    QTest::newRow("geo trickling")
        << QStringLiteral("geo") << QStringLiteral("trickle") << QStringLiteral("within 30000 ms");
    QTest::newRow("update trickling") << QStringLiteral("update") << QStringLiteral("trickle")
                                      << QStringLiteral("within 120000 ms");
}

void HostileServersTest::everyClientKeepsToItsHostAndLimit() {
    QFETCH(QString, client);
    QFETCH(QString, fault);
    QFETCH(QString, failure);
    VirtualClock clock(kStartMs);
    fake::FakeServerConfig config;
    config.clock = &clock;
    fake::FakeServers servers(config);
    fake::FakeServers elsewhere(config);
    QVERIFY(servers.listen());
    QVERIFY(elsewhere.listen());
    QNetworkAccessManager network;
    const QByteArray secret = "S3CRET-value";
    const QMap<QString, std::pair<FakeRole, QString>> targets{
        {QStringLiteral("api"), {FakeRole::Api, kTasks}},
        {QStringLiteral("auth"), {FakeRole::Account, kPasswordCheck}},
        {QStringLiteral("geo"), {FakeRole::Geo, kGeo}},
        {QStringLiteral("update"), {FakeRole::Update, kAppcast}},
    };
    const auto [role, path] = targets.value(client);
    if (fault == QStringLiteral("redirect")) {
        const QString target = client == QStringLiteral("update")
                                   ? QStringLiteral("http://updates-mirror.invalid") + path
                                   : elsewhere.baseUrl(role) + path;
        servers.injectFault(QString(), path, Fault::redirect(target.toUtf8()));
    } else if (fault == QStringLiteral("endless")) {
        servers.injectFault(QString(), path, Fault::endless());
    } else {
        servers.injectFault(QString(), path, Fault::trickle(1000));
    }

    LogCapture log;
    auto outcome = std::make_shared<Outcome>();
    QCoro::Task<void> request;
    std::shared_ptr<ApiClient> api;
    std::unique_ptr<PlainHttpAuthTransport> auth;
    std::unique_ptr<LocationService> location;
    std::unique_ptr<Preferences> preferences;
    QTemporaryDir dir;
    std::unique_ptr<UpdateHttpClient> update;
    if (client == QStringLiteral("api")) {
        api = ApiClient::create(QString::fromLatin1(secret), QString::fromLatin1(secret), nullptr,
                                network, clock, QUrl(servers.apiBaseUrl()));
        request = settle(api->get(path), outcome);
    } else if (client == QStringLiteral("auth")) {
        auth = std::make_unique<PlainHttpAuthTransport>(network, clock);
        request =
            settle(auth->post(servers.accountBaseUrl(), path,
                              QJsonObject{{QStringLiteral("username"), kEmail},
                                          {QStringLiteral("password"), QString::fromLatin1(secret)},
                                          {QStringLiteral("app"), QStringLiteral("rari")}}),
                   outcome);
    } else if (client == QStringLiteral("geo")) {
        preferences = std::make_unique<Preferences>(dir.filePath(QStringLiteral("prefs.ini")));
        location =
            std::make_unique<LocationService>(*preferences, network, clock, servers.geoBaseUrl());
        request = settle(location->fetchAndCacheCity(), outcome);
    } else {
        update = std::make_unique<UpdateHttpClient>(network, clock);
        request = settle(update->getText(servers.updateBaseUrl() + path), outcome);
    }
    if (fault == QStringLiteral("trickle")) {
        QTRY_COMPARE_WITH_TIMEOUT(servers.requestCount(QString(), path), 1, 10'000);
        run(
            clock, [&] { return outcome->done; }, 10 * 60'000);
    } else {
        // Only a trickle needs time to pass; a loaded machine must not turn a redirect or an
        // endless reply into a time-out.
        QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 10'000);
    }
    QVERIFY(outcome->done);

    // The geolocation call never fails: it says why in its log line instead.
    const QString told =
        client == QStringLiteral("geo")
            ? log.lines().filter(QStringLiteral("[Location] Fetch failed: ")).join(u' ')
            : outcome->error.value_or(QString());
    QVERIFY2(!told.isEmpty() && told.contains(failure), qPrintable(told));
    QCOMPARE(elsewhere.requests().size(), 0);
    for (const QString& line : log.lines()) {
        QVERIFY(!line.contains(QString::fromLatin1(secret)));
    }
    QCOMPARE(servers.requestCount(QString(), path), 1);
}

void HostileServersTest::unreadableRepliesEndInAClearError_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("told"); // what the user, the caller or the log is told
    const QString wentWrong = QString::fromLatin1(AuthController::kSomethingWentWrong);
    QTest::newRow("password check") << kPost << kPasswordCheck << wentWrong;
    QTest::newRow("exchange") << kPost << kExchange << wentWrong;
    QTest::newRow("projects") << QStringLiteral("GET") << kTasks
                              << QStringLiteral("The project list is not a list.");
    QTest::newRow("session list") << QStringLiteral("GET") << kSessionList
                                  << QStringLiteral("The session list is not a list.");
    QTest::newRow("geolocation") << QStringLiteral("GET") << kGeo
                                 << QStringLiteral("[Location] Fetch failed: ");
}

void HostileServersTest::unreadableRepliesEndInAClearError() {
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, told);
    VirtualClock clock(kStartMs);
    fake::FakeServerConfig config;
    config.clock = &clock;
    Agent agent(config, &clock);
    QVERIFY2(agent.listening, qPrintable(agent.servers.errorString()));
    ServiceRegistry& registry = agent.registry;
    const bool signIn = path == kPasswordCheck || path == kExchange;
    if (signIn) {
        agent.servers.injectFault(method, path, Fault::malformed());
    }
    auto signedIn = std::make_shared<Outcome>();
    QCoro::Task<void> login = settle(registry.authController().login(kEmail, kPassword), signedIn);
    QTRY_VERIFY_WITH_TIMEOUT(signedIn->done, 10'000);
    if (signIn) {
        QVERIFY(!registry.authController().state().isLoading());
        QCOMPARE(registry.authController().state().error(), std::optional<QString>(told));
        QVERIFY(!registry.accessToken().isSet());
        return;
    }
    QVERIFY(registry.accessToken().isSet());

    agent.servers.injectFault(method, path, Fault::malformed());
    LogCapture log;
    QTemporaryDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("prefs.ini")));
    preferences.setLoginLocation(QStringLiteral("Lisbon"));
    QNetworkAccessManager network;
    LocationService location(preferences, network, clock, agent.servers.geoBaseUrl());
    auto outcome = std::make_shared<Outcome>();
    QCoro::Task<void> request;
    if (path == kTasks) {
        request = settle(ProjectsApi(registry.apiClient()).getMyProjects(), outcome);
    } else if (path == kSessionList) {
        request = settle(registry.sessionApi()->syncSessions(), outcome);
    } else {
        request = settle(location.fetchAndCacheCity(), outcome);
    }
    QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 10'000);
    QCOMPARE(agent.servers.requestCount(method, path), 1);
    if (path == kGeo) {
        // The geolocation call never fails: it keeps the last city and says why.
        QVERIFY(!outcome->error);
        QCOMPARE(preferences.loginLocation(), std::optional<QString>(QStringLiteral("Lisbon")));
        QCOMPARE(countLines(log, told), 1);
    } else {
        QCOMPARE(outcome->error, std::optional<QString>(told));
    }
}

QTEST_GUILESS_MAIN(HostileServersTest)
#include "tst_hostile_servers.moc"
