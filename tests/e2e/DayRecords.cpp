#include "DayRecords.h"

#include "core/Clock.h"
#include "data/database/LocalDatabase.h"
#include "data/database/daos/ActivitiesDao.h"
#include "data/database/daos/SessionsDao.h"
#include "data/database/daos/WindowLogsDao.h"
#include "support/TestCoro.h"

#include <QJsonArray>
#include <algorithm>

namespace lumetra::e2e {

namespace {

QString sessionLine(const QString& id, const QString& type, const QString& task, qint64 seconds) {
    return QStringLiteral("%1 %2 %3 %4").arg(id, type, task, QString::number(seconds));
}

QList<qint64> agentIds(const QJsonArray& records, const QString& key, const QString& what,
                       QStringList& problems) {
    QList<qint64> ids;
    for (const QJsonValue& record : records) {
        const qint64 id = record.toObject().value(key).toInteger(-1);
        if (ids.contains(id)) {
            problems << QStringLiteral("%1 %2 received twice").arg(what).arg(id);
        }
        ids << id;
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

DayRecords DayRecords::fromServer(const QJsonObject& state) {
    DayRecords day;
    QList<std::pair<int, QString>> sessions;
    for (const QJsonValue& value : state.value(QStringLiteral("sessions")).toArray()) {
        const QJsonObject session = value.toObject();
        const int id = session.value(QStringLiteral("id")).toInt();
        const QJsonObject start = session.value(QStringLiteral("start")).toObject();
        const QJsonObject end = session.value(QStringLiteral("end")).toObject();
        const int ends = session.value(QStringLiteral("end_count")).toInt();
        if (ends != 1) {
            day.problems << QStringLiteral("server session %1 ended %2 times").arg(id).arg(ends);
        }
        sessions.append(
            {id, sessionLine(QString::number(id),
                             start.value(QStringLiteral("session_type")).toString(),
                             start.value(QStringLiteral("task_id")).toString(),
                             qint64(end.value(QStringLiteral("duration")).toDouble(-1)))});
    }
    std::sort(sessions.begin(), sessions.end());
    for (const auto& [id, line] : sessions) {
        day.sessions << line;
    }
    day.screenshots =
        agentIds(state.value(QStringLiteral("activities")).toArray(),
                 QStringLiteral("agent_activity_id"), QStringLiteral("screenshot"), day.problems);
    day.windowLogs =
        agentIds(state.value(QStringLiteral("window_logs")).toArray(),
                 QStringLiteral("agent_log_id"), QStringLiteral("window log"), day.problems);
    return day;
}

DayRecords DayRecords::fromStore(const QString& folder) {
    DayRecords day;
    LocalDatabase database(folder, Clock::system());
    test::await(database.initialize());
    QList<std::pair<int, QString>> sessions;
    const SessionsDao& sessionsDao = database.sessionsDao();
    for (quint32 key : sessionsDao.box().keys()) {
        const auto session = sessionsDao.getSessionById(key);
        if (!session->endTimeMs) {
            day.problems << QStringLiteral("local session %1 still open").arg(key);
        }
        if (session->syncToServer != 1 || !session->serverSessionId) {
            day.problems << QStringLiteral("local session %1 not synchronised").arg(key);
        }
        const QString id = session->serverSessionId.value_or(QStringLiteral("none"));
        sessions.append(
            {id.toInt(), sessionLine(id, session->sessionType, session->taskId.value_or(QString()),
                                     session->durationSeconds)});
    }
    std::sort(sessions.begin(), sessions.end());
    for (const auto& [id, line] : sessions) {
        day.sessions << line;
    }
    const auto activities = database.activitiesDao().box();
    for (quint32 key : activities.keys()) {
        if (activities.get(key)->synced != 1) {
            day.problems << QStringLiteral("screenshot %1 not sent").arg(key);
        }
        day.screenshots << qint64(key);
    }
    const auto windowLogs = database.windowLogsDao().box();
    for (quint32 key : windowLogs.keys()) {
        const auto log = windowLogs.get(key);
        if (log->synced != 1 || !log->endTimeMs) {
            day.problems << QStringLiteral("window log %1 not closed and sent").arg(key);
        }
        day.windowLogs << qint64(key);
    }
    std::sort(day.screenshots.begin(), day.screenshots.end());
    std::sort(day.windowLogs.begin(), day.windowLogs.end());
    test::await(database.close());
    return day;
}

QStringList DayRecords::workBreakWorkProblems(const DayRecords& server, const DayRecords& store,
                                              const QString& taskId) {
    QStringList problems = server.problems + store.problems;
    QStringList kinds;
    for (const QString& line : server.sessions) {
        kinds << line.section(u' ', 1, 1);
    }
    const QStringList expected{QStringLiteral("WORK"), QStringLiteral("BREAK"),
                               QStringLiteral("WORK")};
    if (kinds != expected) {
        problems << QStringLiteral("the server's sessions are %1")
                        .arg(server.sessions.join(QStringLiteral("; ")));
    } else if (server.sessions.at(0).section(u' ', 2, 2) != taskId ||
               server.sessions.at(2).section(u' ', 2, 2) != taskId) {
        problems << QStringLiteral("work not booked to task %1: %2")
                        .arg(taskId, server.sessions.join(QStringLiteral("; ")));
    }
    if (store.sessions != server.sessions) {
        problems << QStringLiteral("the store's sessions %1 differ from the server's")
                        .arg(store.sessions.join(QStringLiteral("; ")));
    }
    if (server.screenshots.size() < 2 || store.screenshots != server.screenshots) {
        problems << QStringLiteral("screenshots: %1 on the server, %2 in the store")
                        .arg(server.screenshots.size())
                        .arg(store.screenshots.size());
    }
    if (server.windowLogs.isEmpty() || store.windowLogs != server.windowLogs) {
        problems << QStringLiteral("window logs: %1 on the server, %2 in the store")
                        .arg(server.windowLogs.size())
                        .arg(store.windowLogs.size());
    }
    return problems;
}

} // namespace lumetra::e2e
