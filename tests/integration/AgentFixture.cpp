#include "AgentFixture.h"

#include "core/config/AppConfig.h"
#include "services/credentials/MemorySecureStore.h"
#include "support/RecordingTaskbarFlasher.h"
#include "support/TestCoro.h"

namespace lumetra::test {

namespace {

class NoWindowInFront final : public ActiveWindowService {
public:
    QCoro::Task<std::optional<ActiveWindowInfo>> getActiveWindow() override {
        co_return std::nullopt;
    }
};

class NoScreen final : public ScreenGrabber {
public:
    std::optional<ScreenFrame> grab() override { return std::nullopt; }
};

} // namespace

QCoro::Task<HttpResponse> RedirectingTransport::post(QString baseUrl, QString path,
                                                     QJsonObject body) {
    QString target = m_servers.apiBaseUrl();
    if (baseUrl == AppConfig::accountBaseUrl()) {
        target = m_servers.accountBaseUrl();
    }
    HttpResponse reply = co_await m_inner.post(target, path, body);
    co_return reply;
}

Agent::Agent(fake::FakeServerConfig config, Clock* testClock, AgentDesktop desktop)
    : servers(std::move(config))
    , listening(servers.listen())
    , clock(testClock != nullptr ? *testClock : systemClock)
    , database(dir.filePath(QStringLiteral("store")), clock)
    , preferences(dir.filePath(QStringLiteral("prefs.ini")))
    , idle(std::make_shared<FakeIdleTimeReader::Script>())
    , registry({
          .clock = clock,
          .database = database,
          .makeSecureStore = [] { return std::make_unique<MemorySecureStore>(); },
          .makeAuthTransport =
              [this](QNetworkAccessManager& network) {
                  return std::make_unique<RedirectingTransport>(network, clock, servers);
              },
          .apiBaseUrl = QUrl(servers.apiBaseUrl()),
          .shutdown = &shutdown,
          .makeIdleReader = [script = idle]() -> std::unique_ptr<IdleTimeReader> {
              return std::make_unique<FakeIdleTimeReader>(script);
          },
          .makeNotifications = [] { return std::make_unique<RecordingNotificationService>(); },
          .makeTaskbarFlasher = [] { return std::make_unique<RecordingTaskbarFlasher>(); },
          .makeActiveWindowService =
              desktop.makeActiveWindowService
                  ? std::move(desktop.makeActiveWindowService)
                  : [] { return std::unique_ptr<ActiveWindowService>(new NoWindowInFront); },
          .makeScreenGrabber = desktop.makeScreenGrabber
                                   ? std::move(desktop.makeScreenGrabber)
                                   : [] { return std::unique_ptr<ScreenGrabber>(new NoScreen); },
      }) {
    registry.bindPreferences(preferences);
    await(database.initialize());
}

Agent::~Agent() {
    await(registry.dispose());
}

} // namespace lumetra::test
