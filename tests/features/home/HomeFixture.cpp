#include "HomeFixture.h"

#include "support/TestCoro.h"

#include <QCoreApplication>
#include <QDate>
#include <QJsonDocument>
#include <QTimeZone>

namespace lumetra::test {

void RecordingScreenshots::start(const QString& member, quint32 localId, OnCaptured callback,
                                 const std::optional<QString>& serverId,
                                 const std::optional<QString>& taskId) {
    onCaptured = std::move(callback);
    m_log.add(QStringLiteral("shots.start %1 %2 %3 %4")
                  .arg(member, QString::number(localId), serverId.value_or(QStringLiteral("-")),
                       taskId.value_or(QStringLiteral("-"))));
}

void RecordingScreenshots::setServerSessionId(const std::optional<QString>& serverId) {
    m_log.add(QStringLiteral("shots.server ") + serverId.value_or(QStringLiteral("-")));
}

void RecordingWindowTracker::start(const QString& member, quint32 localId) {
    m_log.add(QStringLiteral("windows.start %1 %2").arg(member, QString::number(localId)));
}

QCoro::Task<void> RecordingWindowTracker::stop() {
    m_log.add(QStringLiteral("windows.stop"));
    co_return;
}

ScriptedServer::ScriptedServer() {
    network.setScript([this](FakeReply& reply, const FakeNetworkAccessManager::Sent& sent, int) {
        answer(reply, sent);
    });
}

void ScriptedServer::answer(FakeReply& reply, const FakeNetworkAccessManager::Sent& sent) {
    const QString path = sent.url().path();
    const QByteArray method = sent.method;
    Mode mode = Mode::answer;
    if (path == QStringLiteral("/lumetra/session/")) {
        mode = method == "PUT" ? sessionEnds : sessions;
    } else if (path == QStringLiteral("/lumetra/my-tasks/")) {
        mode = projects;
        ++projectRequests;
    } else if (path == QStringLiteral("/lumetra/session/sync/")) {
        mode = serverList;
        ++listRequests;
    }
    switch (mode) {
    case Mode::refuse:
        reply.respondLater(500, QByteArrayLiteral("{\"detail\":\"server error\"}"));
        return;
    case Mode::unreachable:
        reply.failLater(QNetworkReply::ConnectionRefusedError,
                        QStringLiteral("Connection refused"));
        return;
    case Mode::hang:
        hanging << QPointer<FakeReply>(&reply);
        return;
    case Mode::answer:
        break;
    }
    const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
    if (path == QStringLiteral("/lumetra/session/") && method == "POST") {
        created << body;
        const QJsonObject out{{QStringLiteral("session"), nextSessionId++}};
        reply.respondLater(201, QJsonDocument(out).toJson(QJsonDocument::Compact));
    } else if (path == QStringLiteral("/lumetra/session/") && method == "PUT") {
        ended << body;
        reply.respondLater(200, QByteArrayLiteral("{}"));
    } else if (path == QStringLiteral("/lumetra/my-tasks/")) {
        reply.respondLater(200, QJsonDocument(projectList).toJson(QJsonDocument::Compact));
    } else if (path == QStringLiteral("/lumetra/session/sync/")) {
        reply.respondLater(200, QJsonDocument(serverSessions).toJson(QJsonDocument::Compact));
    } else {
        reply.respondLater(404, QByteArrayLiteral("{}"));
    }
}

void ScriptedServer::releaseHanging() {
    const auto replies = std::exchange(hanging, {});
    const Mode saved[] = {sessions, sessionEnds, projects, serverList};
    sessions = sessionEnds = projects = serverList = Mode::answer;
    for (const QPointer<FakeReply>& reply : replies) {
        if (!reply) {
            continue;
        }
        for (const auto& sent : network.sent()) {
            if (sent.reply == reply) {
                answer(*reply, sent);
            }
        }
    }
    sessions = saved[0];
    sessionEnds = saved[1];
    projects = saved[2];
    serverList = saved[3];
}

qint64 HomeFixture::startOfDayMs() {
    return QDateTime(QDate(2026, 3, 10), QTime(9, 0)).toMSecsSinceEpoch();
}

HomeFixture::HomeFixture()
    : clock(startOfDayMs())
    , database(dir.filePath(QStringLiteral("store")), clock)
    , preferences(dir.filePath(QStringLiteral("prefs.ini")))
    , screenshots(calls)
    , windowTracker(calls) {
    await(database.initialize());
    client = ApiClient::create(
        QStringLiteral("access-token"), std::nullopt,
        []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, server.network,
        clock, QUrl(QStringLiteral("http://api.test")));
    server.projectList = twoProjects();
}

HomeFixture::~HomeFixture() {
    await(database.close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::shared_ptr<HomeController> HomeFixture::makeController() {
    HomeControllerDependencies deps{
        .clock = clock,
        .database = database,
        .preferences = preferences,
        .employeeId = [] { return std::optional<QString>(QStringLiteral("1001")); },
        .sessionApi = [this] { return std::make_shared<SessionApi>(client); },
        .projectsApi = [this] { return std::make_shared<ProjectsApi>(client); },
        .sync = sync,
        .reporter = reporter,
        .screenshots = screenshots,
        .windowTracker = windowTracker,
        .makeIdleReader = [script = idle]() -> std::unique_ptr<IdleTimeReader> {
            return std::make_unique<FakeIdleTimeReader>(script);
        },
        .notifications = notifications,
        .taskbar = flasher,
        .shutdown = shutdown,
        .cachedCity = [this] { return cachedCity; },
        .fetchCity = [this]() -> QCoro::Task<std::optional<QString>> {
            ++cityLookups;
            co_return fetchedCity;
        },
    };
    return HomeController::create(std::move(deps));
}

std::shared_ptr<HomeController> HomeFixture::startController() {
    std::shared_ptr<HomeController> controller = makeController();
    await(controller->initialized());
    return controller;
}

void HomeFixture::releaseController(std::shared_ptr<HomeController>& controller) {
    controller->dispose();
    controller.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::vector<SessionsDao::Session> HomeFixture::records() {
    std::vector<SessionsDao::Session> out;
    SessionsDao dao(database);
    for (quint32 key : dao.box().keys()) {
        out.push_back(dao.getSessionById(key));
    }
    return out;
}

QJsonObject projectJson(const QString& id, const QList<std::pair<int, QString>>& tasks) {
    QJsonArray list;
    for (const auto& [number, taskId] : tasks) {
        list.append(QJsonObject{{QStringLiteral("id"), number},
                                {QStringLiteral("task_id"), taskId},
                                {QStringLiteral("title"), QStringLiteral("Task ") + taskId}});
    }
    return QJsonObject{{QStringLiteral("PROJECT_ID"), id},
                       {QStringLiteral("TITLE"), QStringLiteral("Project ") + id},
                       {QStringLiteral("tasks"), list}};
}

QJsonArray twoProjects() {
    return QJsonArray{
        projectJson(QStringLiteral("301"),
                    {{11, QStringLiteral("T-11")}, {12, QStringLiteral("T-12")}}),
        projectJson(QStringLiteral("302"), {{21, QStringLiteral("T-21")}}),
    };
}

ProjectModel projectOf(const QJsonObject& json) {
    return ProjectModel::fromJson(json);
}

} // namespace lumetra::test
