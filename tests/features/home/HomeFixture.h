#pragma once

#include "core/VirtualClock.h"
#include "data/api/ApiClient.h"
#include "data/api/endpoints/ProjectsApi.h"
#include "data/api/endpoints/SessionApi.h"
#include "data/database/LocalDatabase.h"
#include "features/home/HomeController.h"
#include "platform/fake/FakeIdleTimeReader.h"
#include "services/notifications/NotificationService.h"
#include "services/preferences/Preferences.h"
#include "services/reporting/SessionReporter.h"
#include "services/screenshots/ScreenshotScheduler.h"
#include "services/shutdown/ShutdownService.h"
#include "services/sync/SyncRunner.h"
#include "services/window_tracking/WindowTracker.h"
#include "support/FakeNetworkAccessManager.h"
#include "support/RecordingNotificationService.h"
#include "support/RecordingTaskbarFlasher.h"

#include <QJsonArray>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace lumetra::test {

// Every call the controller makes into the capture services, in order, as short text.
struct CallLog {
    QStringList calls;
    void add(const QString& call) { calls << call; }
    QStringList take() { return std::exchange(calls, {}); }
};

class RecordingSync final : public SyncRunner {
public:
    int starts = 0;
    int syncs = 0;
    void start() override { ++starts; }
    QCoro::Task<void> syncNow() override {
        ++syncs;
        co_return;
    }
};

class RecordingScreenshots final : public ScreenshotScheduler {
public:
    explicit RecordingScreenshots(CallLog& log)
        : m_log(log) {}
    int perHour = 0;
    OnCaptured onCaptured;
    void configure(int value) override { perHour = value; }
    void start(const QString& member, quint32 localId, OnCaptured callback,
               const std::optional<QString>& serverId,
               const std::optional<QString>& taskId) override;
    void stop() override { m_log.add(QStringLiteral("shots.stop")); }
    void setServerSessionId(const std::optional<QString>& serverId) override;
    // What the desktop lets the scheduler do; a change is told as a real scheduler tells it.
    std::optional<QString> currentNotice;
    std::function<void()> noticeChanged;
    std::optional<QString> notice() const override { return currentNotice; }
    void setNoticeChanged(std::function<void()> changed) override {
        noticeChanged = std::move(changed);
    }

private:
    CallLog& m_log;
};

class RecordingWindowTracker final : public WindowTracker {
public:
    explicit RecordingWindowTracker(CallLog& log)
        : m_log(log) {}
    void start(const QString& member, quint32 localId) override;
    QCoro::Task<void> stop() override;
    bool available = true;
    bool isAvailable() const override { return available; }

private:
    CallLog& m_log;
};

// The API server as a script: sessions get ids from 501 up; each kind of request can be
// answered, refused with a 500, left unanswered, or fail as if the host were unreachable.
class ScriptedServer final {
public:
    enum class Mode { answer, refuse, unreachable, hang };

    ScriptedServer();
    FakeNetworkAccessManager network;
    Mode sessions = Mode::answer;
    Mode sessionEnds = Mode::answer;
    Mode projects = Mode::answer;
    Mode serverList = Mode::answer;
    QJsonArray projectList;
    QJsonArray serverSessions;
    int nextSessionId = 501;
    QList<QJsonObject> created;
    QList<QJsonObject> ended;
    int projectRequests = 0;
    int listRequests = 0;
    QList<QPointer<FakeReply>> hanging;

    // Answers every request left hanging as if the server had been answering all along.
    void releaseHanging();

private:
    void answer(FakeReply& reply, const FakeNetworkAccessManager::Sent& sent);
};

// One employee's agent around a controller: a real store in a temporary folder, the
// scripted server, and recording fakes for everything else.
class HomeFixture final {
public:
    // Tuesday 10 March 2026, 09:00 local time.
    static qint64 startOfDayMs();

    HomeFixture();
    ~HomeFixture();

    std::shared_ptr<HomeController> makeController();
    // Builds the controller and waits for its start-up to finish.
    std::shared_ptr<HomeController> startController();
    // Disposes and drops the controller the way the registry does.
    void releaseController(std::shared_ptr<HomeController>& controller);

    SessionsDao sessions() { return SessionsDao(database); }
    std::vector<SessionsDao::Session> records();

    QTemporaryDir dir;
    VirtualClock clock;
    LocalDatabase database;
    Preferences preferences;
    ScriptedServer server;
    std::shared_ptr<ApiClient> client;
    CallLog calls;
    RecordingSync sync;
    SessionReporter reporter{database, [this] { return std::make_shared<SessionApi>(client); },
                             [] { return std::optional<QString>(QStringLiteral("1001")); }};
    RecordingScreenshots screenshots;
    RecordingWindowTracker windowTracker;
    RecordingNotificationService notifications;
    RecordingTaskbarFlasher flasher;
    ShutdownService shutdown;
    std::shared_ptr<FakeIdleTimeReader::Script> idle =
        std::make_shared<FakeIdleTimeReader::Script>();
    std::optional<QString> cachedCity;
    std::optional<QString> fetchedCity;
    int cityLookups = 0;
};

// Project 301 with tasks 11 ("T-11") and 12 ("T-12"); project 302 with task 21 ("T-21").
QJsonObject projectJson(const QString& id, const QList<std::pair<int, QString>>& tasks);
QJsonArray twoProjects();
ProjectModel projectOf(const QJsonObject& json);

} // namespace lumetra::test
