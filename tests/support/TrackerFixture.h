#pragma once

#include "FakeActiveWindowService.h"
#include "HttpProbe.h"
#include "WireSamples.h"
#include "core/VirtualClock.h"
#include "data/api/ApiClient.h"
#include "data/api/endpoints/WindowLogApi.h"
#include "data/database/LocalDatabase.h"
#include "data/database/daos/SessionsDao.h"
#include "data/database/daos/WindowLogsDao.h"
#include "data/database/models/ApplicationsUsedModel.h"
#include "data/database/models/EmpSessionModel.h"
#include "fake-servers/FakeServers.h"
#include "services/reporting/WindowLogUploader.h"
#include "services/window_tracking/WindowTrackingService.h"
#include "support/TestCoro.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

namespace lumetra::test {

// A tracker over a fresh store and its own fake servers, signed in, on a virtual clock.
struct TrackerFixture {
    static constexpr qint64 kStartMs = 1765800000000;
    inline static const QString kWindowLogPath = QStringLiteral("/lumetra/active-window-log/");
    inline static const QString kMember = QStringLiteral("1001");

    explicit TrackerFixture(std::unique_ptr<ActiveWindowService> source)
        : clock(kStartMs)
        , database(dir.filePath(QStringLiteral("store")), clock) {
        listening = servers.listen();
        if (!listening) {
            return;
        }
        await(database.initialize());
        const samples::Tokens tokens = samples::signIn(servers, probe);
        auto client = ApiClient::create(
            tokens.access, std::nullopt,
            []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, network, clock,
            QUrl(servers.apiBaseUrl()));
        api = std::make_shared<WindowLogApi>(client);
        uploader = std::make_unique<WindowLogUploader>(
            database, [this] { return api; }, [] { return std::optional<QString>(kMember); });
        tracker =
            std::make_unique<WindowTrackingService>(database, clock, *uploader, std::move(source));
    }
    ~TrackerFixture() {
        tracker.reset();
        await(database.close());
    }
    Q_DISABLE_COPY_MOVE(TrackerFixture)

    // A work session in the store, with the server id given (none: not on the server yet).
    quint32 addSession(std::optional<QString> serverSessionId) {
        auto session = std::make_shared<EmpSessionModel>(kStartMs, kMember, QStringLiteral("7"),
                                                         QStringLiteral("WORK"), kStartMs,
                                                         std::nullopt, kStartMs);
        session->serverSessionId = std::move(serverSessionId);
        return await(database.sessionsDao().insertSession(session));
    }

    // Every window-log record in the store, oldest first.
    std::vector<WindowTrackingService::WindowLog> logs() const {
        std::vector<WindowTrackingService::WindowLog> all;
        Box<ApplicationsUsedModel> box = database.windowLogsDao().box();
        for (const auto& log : box.values()) {
            all.push_back(log);
        }
        std::sort(all.begin(), all.end(),
                  [](const auto& a, const auto& b) { return a->startTimeMs < b->startTimeMs; });
        return all;
    }

    QList<QJsonObject> uploaded() const {
        return servers.receivedBodies(QStringLiteral("POST"), kWindowLogPath);
    }
    int uploadAttempts() const {
        return servers.requestCount(QStringLiteral("POST"), kWindowLogPath);
    }

    QTemporaryDir dir;
    VirtualClock clock;
    LocalDatabase database;
    fake::FakeServers servers;
    bool listening = false;
    HttpProbe probe;
    QNetworkAccessManager network;
    std::shared_ptr<WindowLogApi> api;
    std::unique_ptr<WindowLogUploader> uploader;
    std::unique_ptr<WindowTrackingService> tracker;
};

} // namespace lumetra::test
