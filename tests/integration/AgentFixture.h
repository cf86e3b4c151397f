#pragma once

#include "app/ServiceRegistry.h"
#include "core/Clock.h"
#include "core/SystemClock.h"
#include "data/database/LocalDatabase.h"
#include "fake-servers/FakeServers.h"
#include "features/auth/PlainHttpAuthTransport.h"
#include "platform/ActiveWindowService.h"
#include "platform/ScreenGrabber.h"
#include "platform/fake/FakeIdleTimeReader.h"
#include "services/preferences/Preferences.h"
#include "services/shutdown/ShutdownService.h"
#include "support/RecordingNotificationService.h"

#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace lumetra::test {

// Sends sign-in traffic meant for the configured hosts to the fake servers instead.
class RedirectingTransport final : public AuthTransport {
public:
    RedirectingTransport(QNetworkAccessManager& network, Clock& clock,
                         const fake::FakeServers& servers)
        : m_inner(network, clock)
        , m_servers(servers) {}
    QCoro::Task<HttpResponse> post(QString baseUrl, QString path, QJsonObject body) override;

private:
    PlainHttpAuthTransport m_inner;
    const fake::FakeServers& m_servers;
};

// What the agent sees of the desktop: no window in front and no screen to grab where empty.
struct AgentDesktop {
    std::function<std::unique_ptr<ActiveWindowService>()> makeActiveWindowService = {};
    std::function<std::unique_ptr<ScreenGrabber>()> makeScreenGrabber = {};
};

// The agent's services over a fresh store, talking to their own fake servers, with the
// desktop replaced by fakes: a scripted idle time, recorded notifications, no window in front
// and no screen to grab unless the test gives them.
struct Agent {
    // Runs on the wall clock unless the test hands in its own.
    explicit Agent(fake::FakeServerConfig config = {}, Clock* testClock = nullptr,
                   AgentDesktop desktop = {});
    ~Agent();

    fake::FakeServers servers;
    bool listening;
    QTemporaryDir dir;
    SystemClock systemClock;
    Clock& clock;
    LocalDatabase database;
    Preferences preferences;
    ShutdownService shutdown;
    std::shared_ptr<FakeIdleTimeReader::Script> idle;
    ServiceRegistry registry;
};

} // namespace lumetra::test
