#include "SyncFixture.h"

#include "data/api/PlainHttpClient.h"
#include "data/database/daos/ActivitiesDao.h"
#include "data/database/daos/SessionsDao.h"
#include "data/database/daos/WindowLogsDao.h"
#include "support/TestCoro.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QTest>

namespace lumetra::test {

namespace {

constexpr qint64 kMinuteMs = 60'000;
// Virtual time per step, and the real time the sockets and the store's worker get per step.
constexpr qint64 kStepMs = 100;
constexpr int kRealWaitMs = 1;

fake::FakeServerConfig configFor(Clock& clock) {
    fake::FakeServerConfig config;
    config.clock = &clock;
    // Days pass here; the token must not be what fails.
    config.accessTokenLifetimeMs = 30LL * 24 * 3600 * 1000;
    return config;
}

QCoro::Task<QString> signIn(QNetworkAccessManager& network, QString accountUrl, QString apiUrl) {
    PlainHttpClient account(network, QUrl(accountUrl));
    const QJsonObject credentials{{QStringLiteral("username"), QStringLiteral("demo@lumetra.test")},
                                  {QStringLiteral("password"), QStringLiteral("demo-password")},
                                  {QStringLiteral("app"), QStringLiteral("rari")}};
    const HttpResponse sso =
        co_await account.post(QStringLiteral("/api/mobile-token/"), credentials);
    PlainHttpClient api(network, QUrl(apiUrl));
    const QJsonObject exchange{
        {QStringLiteral("sso_token"), sso.body.toObject().value(QStringLiteral("token"))}};
    const HttpResponse tokens =
        co_await api.post(QStringLiteral("/lumetra/token/sso-exchange/"), exchange);
    co_return tokens.body.toObject().value(QStringLiteral("access")).toString();
}

QCoro::Task<void> finish(QCoro::Task<void> task, std::shared_ptr<bool> done) {
    try {
        co_await std::move(task);
    } catch (...) {
    }
    *done = true;
}

} // namespace

SyncFixture::SyncFixture()
    : servers(configFor(clock)) {
    if (!servers.listen()) {
        m_error = servers.errorString();
        return;
    }
    m_database = std::make_unique<LocalDatabase>(m_dir.filePath(QStringLiteral("store")), clock);
    try {
        await(m_database->initialize());
        m_accessToken = await(signIn(m_network, servers.accountBaseUrl(), servers.apiBaseUrl()));
        servers.clearReceived();
    } catch (const std::exception& e) {
        m_error = QString::fromUtf8(e.what());
        return;
    }
    setServerDown(false);
    rebuildSync();
}

void SyncFixture::rebuildSync() {
    m_sync.reset();
    const auto employee = [this] { return signedIn; };
    m_reporter = std::make_unique<SessionReporter>(
        *m_database, [this] { return m_sessionApi; }, employee);
    m_activityUploader = std::make_unique<ActivityUploader>(
        *m_database, [this] { return m_activityApi; }, employee);
    m_windowLogUploader = std::make_unique<WindowLogUploader>(
        *m_database, [this] { return m_windowLogApi; }, employee);
    m_sync = std::make_unique<SyncService>(
        *m_database, clock,
        SyncService::Reporters{*m_reporter, *m_activityUploader, *m_windowLogUploader},
        [this] { return m_sessionApi; }, employee);
}

SyncFixture::~SyncFixture() {
    m_sync.reset();
    if (m_database) {
        try {
            await(m_database->close());
        } catch (...) {
        }
    }
}

void SyncFixture::setServerDown(bool down) {
    // Port 1 is privileged and never listened on here: every connection is refused.
    const QUrl url(down ? QStringLiteral("http://127.0.0.1:1") : servers.apiBaseUrl());
    const std::shared_ptr<ApiClient> client = ApiClient::create(
        m_accessToken, std::nullopt,
        []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, m_network, clock,
        url);
    m_sessionApi = std::make_shared<SessionApi>(client);
    m_activityApi = std::make_shared<ActivityApi>(client);
    m_windowLogApi = std::make_shared<WindowLogApi>(client);
}

bool SyncFixture::pumpUntil(const std::function<bool()>& done, qint64 limitMs) {
    const qint64 until = clock.nowMs() + limitMs;
    while (!done()) {
        if (clock.nowMs() >= until) {
            return false;
        }
        QTest::qWait(kRealWaitMs);
        clock.advance(kStepMs);
    }
    return true;
}

bool SyncFixture::run(QCoro::Task<void> task, qint64 limitMs) {
    // Shared: a task that outlives a failed test must not write into a gone frame.
    auto done = std::make_shared<bool>(false);
    QCoro::Task<void> runner = finish(std::move(task), done);
    return pumpUntil([done] { return *done; }, limitMs);
}

quint32 SyncFixture::addSession(const QString& type, int startMinute, std::optional<int> endMinute,
                                std::optional<QString> serverId, qint64 syncToServer) {
    const qint64 start = kStartMs + startMinute * kMinuteMs;
    auto record = std::make_shared<EmpSessionModel>(
        start, QString::fromLatin1(kEmployee), QStringLiteral("302"), type, start,
        type == QStringLiteral("WORK") ? std::optional<QString>(QStringLiteral("4201"))
                                       : std::nullopt,
        start);
    if (endMinute) {
        record->endTimeMs = kStartMs + *endMinute * kMinuteMs;
        record->durationSeconds = (*endMinute - startMinute) * 60;
    }
    record->serverSessionId = std::move(serverId);
    record->syncToServer = syncToServer;
    return await(database().sessionsDao().insertSession(record));
}

quint32 SyncFixture::addScreenshot(std::optional<qint64> sessionKey, int minute) {
    auto record = std::make_shared<EmpActivityModel>();
    record->member = QString::fromLatin1(kEmployee);
    record->sessionLocalId = sessionKey;
    record->activityType = QStringLiteral("SCREENSHOT");
    // The PNG signature: enough for the server's check of the data URL.
    record->imageBase64 = QStringLiteral("iVBORw0KGgo=");
    record->thumbnailBase64 = QStringLiteral("iVBORw0KGgo=");
    record->timestampMs = kStartMs + minute * kMinuteMs;
    record->createdAtMs = record->timestampMs;
    return await(database().activitiesDao().insertActivity(record));
}

quint32 SyncFixture::addWindowLog(std::optional<qint64> sessionKey, int startMinute, int endMinute,
                                  const QString& app) {
    auto record = std::make_shared<ApplicationsUsedModel>();
    record->member = QString::fromLatin1(kEmployee);
    record->sessionLocalId = sessionKey;
    record->appTitle = app;
    record->windowTitle = app + QStringLiteral(" window");
    record->processId = 4242;
    record->startTimeMs = kStartMs + startMinute * kMinuteMs;
    record->endTimeMs = kStartMs + endMinute * kMinuteMs;
    record->durationSeconds = (endMinute - startMinute) * 60;
    record->createdAtMs = record->startTimeMs;
    return await(database().windowLogsDao().insertWindowLog(record));
}

std::shared_ptr<EmpSessionModel> SyncFixture::session(quint32 key) const {
    return m_database->sessionsDao().getSessionById(key);
}

std::shared_ptr<EmpActivityModel> SyncFixture::activity(quint32 key) const {
    return m_database->activitiesDao().box().get(key);
}

std::shared_ptr<ApplicationsUsedModel> SyncFixture::windowLog(quint32 key) const {
    return m_database->windowLogsDao().box().get(key);
}

} // namespace lumetra::test
