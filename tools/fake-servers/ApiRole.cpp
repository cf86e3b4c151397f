#include "ApiRole.h"

#include "DayReportPage.h"
#include "FakeServerConfig.h"
#include "ServerState.h"
#include "TokenStore.h"
#include "WebPages.h"
#include "WirePaths.h"
#include "core/Clock.h"

#include <QDateTime>
#include <QHash>

namespace lumetra::fake {

namespace {

const QString kPost = QStringLiteral("POST");
const QString kPut = QStringLiteral("PUT");
const QString kGet = QStringLiteral("GET");

// The methods each API path answers; every other path is unknown.
const QHash<QString, QStringList>& routes() {
    static const QHash<QString, QStringList> all{
        {paths::ssoExchange, {kPost}},   {paths::tokenRefresh, {kPost}},
        {paths::session, {kPost, kPut}}, {paths::sessionSync, {kGet}},
        {paths::activity, {kPost}},      {paths::windowLog, {kPost}},
        {paths::myTasks, {kGet}},
    };
    return all;
}

QDateTime utcFromApiText(const QString& text) {
    // Date and time apart: read as local time, a DST gap would make the text invalid.
    return QDateTime(QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")),
                     QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss")), Qt::UTC);
}

} // namespace

ApiRole::ApiRole(const FakeServerConfig& config, const Clock& clock, TokenStore& tokens,
                 ServerState& state, std::function<void()> changed)
    : m_config(config)
    , m_clock(clock)
    , m_tokens(tokens)
    , m_state(state)
    , m_changed(std::move(changed)) {}

FakeReply ApiRole::handle(const FakeRequest& request, const RequestContext& context) {
    if (request.path == QStringLiteral("/") && request.method == kGet) {
        // For a person at a browser on this machine; the fake listens on loopback only.
        FakeReply page;
        page.body = DayReportPage::render(m_state, m_config.company);
        page.contentType = "text/html; charset=utf-8";
        return page;
    }
    if (request.method == kGet) {
        // The web site shares the API server's address in the demo.
        if (std::optional<QByteArray> html = WebPages::page(request.path)) {
            FakeReply page;
            page.body = std::move(*html);
            page.contentType = "text/html; charset=utf-8";
            return page;
        }
    }
    const auto route = routes().constFind(request.path);
    if (route == routes().constEnd()) {
        return FakeReply::detail(404, QStringLiteral("Not found."));
    }
    const bool tokenPath =
        request.path == paths::ssoExchange || request.path == paths::tokenRefresh;
    if (!tokenPath) {
        if (auto refusal = refuseUnauthorized(request)) {
            return *refusal;
        }
    }
    if (!route->contains(request.method)) {
        return FakeReply::detail(405,
                                 QStringLiteral("Method \"%1\" not allowed.").arg(request.method));
    }
    if (!context.violation.isEmpty()) {
        return FakeReply::detail(400, context.violation);
    }
    const QJsonObject body = request.json();
    if (request.path == paths::ssoExchange) {
        return exchange(body);
    }
    if (request.path == paths::tokenRefresh) {
        return refresh(body);
    }
    if (request.path == paths::session) {
        return request.method == kPost ? createSession(body, context) : endSession(body);
    }
    if (request.path == paths::sessionSync) {
        return listSessions();
    }
    if (request.path == paths::activity) {
        return addActivity(body);
    }
    if (request.path == paths::windowLog) {
        return addWindowLog(body);
    }
    return myTasks();
}

std::optional<FakeReply> ApiRole::refuseUnauthorized(const FakeRequest& request) const {
    const QByteArray header = request.header("Authorization");
    if (!header.startsWith("Bearer ")) {
        return FakeReply::detail(401,
                                 QStringLiteral("Authentication credentials were not provided."));
    }
    if (!m_tokens.isAccessTokenValid(QString::fromLatin1(header.mid(7)))) {
        return FakeReply::detail(401, QStringLiteral("Given token not valid for any token type"));
    }
    return std::nullopt;
}

FakeReply ApiRole::exchange(const QJsonObject& body) {
    if (!m_tokens.consumeSsoToken(body.value(QStringLiteral("sso_token")).toString())) {
        return FakeReply::detail(401, QStringLiteral("Invalid or expired SSO token."));
    }
    const FakeCompany& company = m_config.company;
    QJsonObject reply{{QStringLiteral("access"), m_tokens.newAccessToken()},
                      {QStringLiteral("refresh"), m_tokens.newRefreshToken()},
                      {QStringLiteral("emp_id"), company.empId},
                      {QStringLiteral("full_name"), company.fullName}};
    if (!company.companyName.isNull()) {
        reply.insert(QStringLiteral("company_name"), company.companyName);
    }
    if (company.screenshotsPerHour >= 0) {
        reply.insert(
            QStringLiteral("settings"),
            QJsonObject{{QStringLiteral("screenshots_per_hour"), company.screenshotsPerHour}});
    }
    m_changed();
    return FakeReply::json(200, reply);
}

FakeReply ApiRole::refresh(const QJsonObject& body) {
    if (!m_tokens.isRefreshTokenValid(body.value(QStringLiteral("refresh")).toString())) {
        return FakeReply::detail(401, QStringLiteral("Token is invalid or expired"));
    }
    const FakeCompany& company = m_config.company;
    QJsonObject reply{{QStringLiteral("access"), m_tokens.newAccessToken()},
                      {QStringLiteral("full_name"), company.fullName},
                      {QStringLiteral("email"), company.email}};
    if (!company.companyName.isNull()) {
        reply.insert(QStringLiteral("company_name"), company.companyName);
    }
    m_changed();
    return FakeReply::json(200, reply);
}

FakeReply ApiRole::createSession(const QJsonObject& body, const RequestContext& context) {
    const int id = m_state.createSession(body);
    m_changed();
    QJsonObject reply;
    if (!context.omitSessionId) {
        switch (m_config.sessionIdKey) {
        case SessionIdKey::SessionId:
            reply.insert(QStringLiteral("session_id"), id);
            break;
        case SessionIdKey::Session:
            reply.insert(QStringLiteral("session"), id);
            break;
        case SessionIdKey::Id:
            reply.insert(QStringLiteral("id"), id);
            break;
        case SessionIdKey::None:
            break;
        }
    }
    return FakeReply::json(201, reply);
}

FakeReply ApiRole::endSession(const QJsonObject& body) {
    bool isNumber = false;
    const int id = body.value(QStringLiteral("session_id")).toString().toInt(&isNumber);
    if (!isNumber || !m_state.endSession(id, body)) {
        return FakeReply::detail(404, QStringLiteral("Session not found."));
    }
    m_changed();
    return FakeReply::json(200, QJsonObject{{QStringLiteral("session_id"), id}});
}

FakeReply ApiRole::listSessions() const {
    QJsonArray list;
    for (const FakeSession& session : m_state.sessions()) {
        list.append(sessionListItem(session));
    }
    return FakeReply::json(200, list);
}

QJsonObject ApiRole::sessionListItem(const FakeSession& session) const {
    QJsonObject item{{QStringLiteral("session_id"), session.id},
                     {QStringLiteral("employee"), session.start.value(QStringLiteral("employee"))},
                     {QStringLiteral("session_type"), session.sessionType()},
                     {QStringLiteral("start_time"), session.startTime()},
                     {QStringLiteral("task_id"), taskFromSession(session)},
                     {QStringLiteral("project"), session.project().isEmpty()
                                                     ? QJsonValue(QJsonValue::Null)
                                                     : QJsonValue(session.project())}};
    if (session.isOpen()) {
        const qint64 startMs = utcFromApiText(session.startTime()).toMSecsSinceEpoch();
        item.insert(QStringLiteral("end_time"), QJsonValue::Null);
        item.insert(QStringLiteral("duration"), QJsonValue::Null);
        item.insert(QStringLiteral("session_duration"),
                    double(qMax<qint64>(0, m_clock.nowMs() - startMs) / 60000));
    } else {
        item.insert(QStringLiteral("end_time"), session.endTime());
        item.insert(QStringLiteral("duration"), double(session.durationSeconds()));
        item.insert(QStringLiteral("session_duration"), double(session.durationSeconds() / 60));
    }
    return item;
}

QJsonValue ApiRole::taskFromSession(const FakeSession& session) const {
    if (session.taskId().isEmpty()) {
        return QJsonValue::Null;
    }
    // The agent names the task by its number; the server lists the task it points at.
    bool isNumber = false;
    const qint64 number = session.taskId().toLongLong(&isNumber);
    const QJsonValue id = isNumber ? QJsonValue(number) : QJsonValue(session.taskId());
    if (!m_config.sessionListTaskAsObject) {
        return id;
    }
    QJsonObject task{{QStringLiteral("id"), id},
                     {QStringLiteral("task_id"), QStringLiteral("T%1").arg(session.taskId())}};
    for (const QJsonValue& project : m_config.company.projects) {
        for (const QJsonValue& known : project[QStringLiteral("tasks")].toArray()) {
            if (isNumber && known[QStringLiteral("id")].toInteger() == number) {
                task.insert(QStringLiteral("task_id"), known[QStringLiteral("task_id")]);
                task.insert(QStringLiteral("title"), known[QStringLiteral("title")]);
            }
        }
    }
    return task;
}

FakeReply ApiRole::addActivity(const QJsonObject& body) {
    m_state.addActivity(body);
    m_changed();
    return FakeReply::json(201, QJsonObject{{QStringLiteral("id"), m_state.activities().size()}});
}

FakeReply ApiRole::addWindowLog(const QJsonObject& body) {
    m_state.addWindowLog(body);
    m_changed();
    return FakeReply::json(201, QJsonObject{{QStringLiteral("id"), m_state.windowLogs().size()}});
}

FakeReply ApiRole::myTasks() const {
    return FakeReply::json(200, projectsWithBurnedTime());
}

QJsonArray ApiRole::projectsWithBurnedTime() const {
    // Closed work sessions on a task add to its burned minutes, as they would on the server.
    QHash<QString, qint64> workedSeconds;
    for (const FakeSession& session : m_state.sessions()) {
        if (!session.isOpen() && session.sessionType() == QStringLiteral("WORK")) {
            workedSeconds[session.taskId()] += session.durationSeconds();
        }
    }
    QJsonArray projects;
    for (const QJsonValue& projectValue : m_config.company.projects) {
        QJsonObject project = projectValue.toObject();
        QJsonArray tasks;
        for (const QJsonValue& taskValue : project.value(QStringLiteral("tasks")).toArray()) {
            QJsonObject task = taskValue.toObject();
            const QString id = QString::number(task.value(QStringLiteral("id")).toInteger());
            const qint64 worked = workedSeconds.value(id);
            if (worked > 0 && task.value(QStringLiteral("burned_minutes")).isDouble()) {
                task.insert(QStringLiteral("burned_minutes"),
                            task.value(QStringLiteral("burned_minutes")).toInteger() + worked / 60);
            }
            tasks.append(task);
        }
        if (project.contains(QStringLiteral("tasks"))) {
            project.insert(QStringLiteral("tasks"), tasks);
        }
        projects.append(project);
    }
    return projects;
}

} // namespace lumetra::fake
