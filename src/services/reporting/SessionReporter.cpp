#include "SessionReporter.h"

#include "ServerSessionIds.h"
#include "core/utils/ErrorText.h"
#include "core/utils/JsonText.h"
#include "core/utils/LogText.h"
#include "data/api/HttpError.h"
#include "data/api/endpoints/SessionApi.h"
#include "data/api/endpoints/WireBodies.h"
#include "data/database/LocalDatabase.h"
#include "data/database/daos/ServerSessionReader.h"
#include "data/database/daos/SessionsDao.h"
#include "data/models/WireFormatError.h"
#include "services/shutdown/ShutdownService.h"

#include <QDebug>
#include <QJsonObject>
#include <QPointer>
#include <algorithm>
#include <stdexcept>

namespace lumetra {

namespace {

void say(const QString& line) {
    qInfo().noquote() << line;
}

// Nothing to stop: reports under way end by themselves, and the coordinator waits for them
// through the busy test.
QCoro::Task<void> nothingToStop() {
    co_return;
}

} // namespace

SessionReporter::SessionReporter(LocalDatabase& database, SessionApiSource sessionApi,
                                 EmployeeSource employee, QObject* parent)
    : QObject(parent)
    , m_database(database)
    , m_sessionApi(std::move(sessionApi))
    , m_employee(std::move(employee)) {}

SessionReporter::~SessionReporter() = default;

void SessionReporter::registerWithShutdown(ShutdownService& shutdown) {
    const QPointer<SessionReporter> self(this);
    shutdown.registerHook(
        QStringLiteral("SessionReporter"),
        [self] {
            const auto* s = self.data();
            return s != nullptr && s->isBusy();
        },
        [] { return nothingToStop(); });
}

QCoro::Task<void> SessionReporter::settled() {
    co_await m_inFlight.drained();
}

std::shared_ptr<SessionApi> SessionReporter::api() const {
    std::shared_ptr<SessionApi> api = m_sessionApi ? m_sessionApi() : nullptr;
    if (!api) {
        throw std::runtime_error("No API endpoint: not signed in");
    }
    return api;
}

bool SessionReporter::belongsToSignedIn(const EmpSessionModel& session) const {
    const std::optional<QString> employee = m_employee ? m_employee() : std::nullopt;
    return employee && session.employee == *employee;
}

std::vector<SessionReporter::Session> SessionReporter::sendableSessions() const {
    const std::optional<QString> employee = m_employee ? m_employee() : std::nullopt;
    if (!employee) {
        return {};
    }
    std::vector<Session> out;
    for (Session& s : m_database.sessionsDao().box().values()) {
        const std::optional<quint32> key = s->key();
        if (key && s->syncToServer == 0 && s->employee == *employee &&
            (!s->serverSessionId || s->endTimeMs) && !m_inFlight.contains(*key)) {
            out.push_back(std::move(s));
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const Session& a, const Session& b) {
        return a->createdAtMs < b->createdAtMs;
    });
    if (out.size() > kSyncBatch) {
        out.resize(kSyncBatch);
    }
    return out;
}

QCoro::Task<void> SessionReporter::reportStart(quint32 key, std::optional<QString> loginLocation) {
    const QPointer<SessionReporter> self(this);
    const InFlightKeys::Hold hold = co_await m_inFlight.take(key);
    if (!self || !hold.held()) {
        co_return;
    }
    const Session s = m_database.sessionsDao().getSessionById(key);
    if (!s || s->syncToServer == 1 || ServerSessionIds::isKnown(s->serverSessionId) ||
        !belongsToSignedIn(*s)) {
        co_return;
    }
    std::exception_ptr failure;
    try {
        co_await ensureOnServer(s, key, api(), loginLocation, Voice::controller);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        say(QStringLiteral("[Session] POST FAILED for localId=%1: %2")
                .arg(QString::number(key), errorText(failure)));
    }
}

QCoro::Task<void> SessionReporter::reportEnd(quint32 key, std::optional<QString> loginLocation) {
    const QPointer<SessionReporter> self(this);
    const InFlightKeys::Hold hold = co_await m_inFlight.take(key);
    if (!self || !hold.held()) {
        co_return;
    }
    const Session s = m_database.sessionsDao().getSessionById(key);
    if (!s || !s->endTimeMs || s->syncToServer == 1 || !belongsToSignedIn(*s)) {
        co_return;
    }
    std::exception_ptr failure;
    try {
        const std::shared_ptr<SessionApi> endpoint = api();
        const QString serverId =
            co_await ensureOnServer(s, key, endpoint, loginLocation, Voice::controllerQuiet);
        co_await endOnServer(s, key, endpoint, serverId);
        say(QStringLiteral("[Session] PUT end_time OK    | localId=%1 | serverId=%2")
                .arg(QString::number(key), LogText::escaped(serverId)));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        say(QStringLiteral(
                "[Session] PUT end_time FAILED | localId=%1: %2 — SyncService will retry")
                .arg(QString::number(key), errorText(failure)));
    }
}

QCoro::Task<void> SessionReporter::syncSession(quint32 key) {
    InFlightKeys::Hold hold = m_inFlight.tryTake(key);
    if (!hold.held()) {
        say(QStringLiteral("[Sync] Session key=%1 is being reported by the tracking "
                           "controller — left for the next run")
                .arg(key));
        co_return;
    }
    const QPointer<SessionReporter> self(this);
    SessionsDao& dao = m_database.sessionsDao();
    const Session s = dao.getSessionById(key);
    // Reported in full since the list was taken, or not the signed-in employee's.
    if (!s || s->syncToServer == 1 || !belongsToSignedIn(*s)) {
        co_return;
    }
    std::optional<int> failedStatus;
    try {
        const std::shared_ptr<SessionApi> endpoint = api();
        QString serverId;
        if (!ServerSessionIds::isKnown(s->serverSessionId)) {
            serverId = co_await ensureOnServer(s, key, endpoint, std::nullopt, Voice::synchroniser);
        } else {
            serverId = *s->serverSessionId;
        }
        if (!self || !s->endTimeMs) {
            co_return;
        }
        co_await endOnServer(s, key, endpoint, serverId);
        co_return;
    } catch (const std::exception& e) {
        say(QStringLiteral("[Sync] Session sync failed (key=%1): ").arg(key) + errorText(e));
        if (const auto* http = dynamic_cast<const HttpError*>(&e)) {
            failedStatus = http->status();
        }
    }
    if (!self || failedStatus != 404 || !ServerSessionIds::isKnown(s->serverSessionId)) {
        co_return; // left for the next run
    }
    say(QStringLiteral("[Sync] Giving up on session key=%1 — server record not found (404)")
            .arg(key));
    try {
        co_await dao.giveUpOnSession(key);
    } catch (const std::exception& e) {
        say(QStringLiteral("[Sync] Session sync failed (key=%1): ").arg(key) + errorText(e));
    }
}

bool SessionReporter::mayBeOnServer(quint32 key, Voice voice) const {
    if (m_unknownCreates.contains(key)) {
        return true;
    }
    if (m_knownAbsent.contains(key)) {
        return false;
    }
    // The controller's first report of a session it has just written cannot have been sent
    // before; any other record may have been created by an earlier run that got no answer.
    return voice != Voice::controller;
}

void SessionReporter::markOutcomeUnknown(quint32 key) {
    m_unknownCreates.insert(key);
    m_knownAbsent.remove(key);
}

QCoro::Task<QString> SessionReporter::adoptFound(quint32 key, QString serverId) {
    m_unknownCreates.remove(key);
    m_knownAbsent.remove(key);
    co_await m_database.sessionsDao().setServerSessionId(key, serverId);
    co_return serverId;
}

QCoro::Task<QString> SessionReporter::ensureOnServer(Session s, quint32 key,
                                                     std::shared_ptr<SessionApi> endpoint,
                                                     std::optional<QString> loginLocation,
                                                     Voice voice) {
    if (ServerSessionIds::isKnown(s->serverSessionId)) {
        // A copy: QCoro moves from an lvalue given to co_return, which would empty the
        // record's id while a failed end report leaves it unsaved.
        co_return QString(*s->serverSessionId);
    }
    const QPointer<SessionReporter> self(this);
    if (mayBeOnServer(key, voice)) {
        const bool unanswered = m_unknownCreates.contains(key);
        const std::optional<QString> found = co_await findOnServer(endpoint, s);
        if (!self) {
            throw std::runtime_error("The session reporter went away");
        }
        if (found) {
            say((unanswered ? QStringLiteral("[Session] Found on server after an unanswered "
                                             "create | localId=%1 | serverId=%2")
                            : QStringLiteral("[Session] Found on server from an earlier run | "
                                             "localId=%1 | serverId=%2"))
                    .arg(QString::number(key), LogText::escaped(*found)));
            co_return co_await adoptFound(key, *found);
        }
        m_unknownCreates.remove(key);
        m_knownAbsent.insert(key);
    }
    if (voice == Voice::controller) {
        say(QStringLiteral("[Session] _postSessionToServer type=%1 localId=%2 empId=%3")
                .arg(s->sessionType, QString::number(key), s->employee));
    } else if (voice == Voice::synchroniser) {
        say(QStringLiteral("[Sync] POSTing session key=%1 to server").arg(key));
    }
    const QJsonObject body = WireBodies::sessionStart(*s, loginLocation);
    QString serverId;
    try {
        serverId = co_await endpoint->createSession(body);
    } catch (const HttpError& e) {
        if (self && e.outcomeUnknown()) {
            markOutcomeUnknown(key);
        } else if (self && !m_unknownCreates.contains(key)) {
            m_knownAbsent.insert(key);
        }
        throw;
    } catch (const WireFormatError&) {
        // The server took the create but its answer cannot be read: it holds the session.
        if (self) {
            markOutcomeUnknown(key);
        }
        throw;
    }
    if (!self) {
        throw std::runtime_error("The session reporter went away");
    }
    if (!ServerSessionIds::isKnown(serverId)) {
        // Created, but under an id nobody told us: creating it again would leave this copy
        // open on the server for ever, so it is looked up instead.
        markOutcomeUnknown(key);
        say(QStringLiteral("[Session] Created without an id | localId=%1 — looking it up in the "
                           "server's list")
                .arg(key));
        const std::optional<QString> found = co_await findOnServer(endpoint, s);
        if (!self) {
            throw std::runtime_error("The session reporter went away");
        }
        if (!found) {
            throw std::runtime_error("The server gave no id for the created session and does "
                                     "not list it yet");
        }
        say(QStringLiteral("[Session] Found on server after a create without an id | "
                           "localId=%1 | serverId=%2")
                .arg(QString::number(key), LogText::escaped(*found)));
        co_return co_await adoptFound(key, *found);
    }
    if (voice == Voice::controller) {
        say(QStringLiteral("[Session] POST OK → serverId=%1 for localId=%2")
                .arg(LogText::escaped(serverId), QString::number(key)));
    } else if (voice == Voice::synchroniser) {
        say(QStringLiteral("[Sync] Session POST OK key=%1 → serverId=%2")
                .arg(key)
                .arg(LogText::escaped(serverId)));
    }
    // Kept at once: a failed end report later must not create the session a second time.
    co_return co_await adoptFound(key, serverId);
}

QCoro::Task<std::optional<QString>>
SessionReporter::findOnServer(std::shared_ptr<SessionApi> endpoint, Session s) {
    const QJsonArray list = co_await endpoint->syncSessions();
    QSet<QString> taken;
    for (const Session& local : m_database.sessionsDao().box().values()) {
        if (local != s && local->serverSessionId) {
            taken.insert(*local->serverSessionId);
        }
    }
    const qint64 startSecond = s->startTimeMs / 1000;
    for (const QJsonValue& value : list) {
        const QJsonObject item = value.toObject();
        const std::optional<QString> id =
            JsonText::toText(item.value(QStringLiteral("session_id")));
        const std::optional<QDateTime> start =
            SessionsDao::parseServerTime(item.value(QStringLiteral("start_time")));
        if (!id || !ServerSessionIds::isKnown(id) || taken.contains(*id) || !start ||
            start->toMSecsSinceEpoch() / 1000 != startSecond ||
            item.value(QStringLiteral("session_type")).toString().toUpper() != s->sessionType ||
            ServerSessionReader::taskNumberOf(item).value_or(QString()) !=
                s->taskId.value_or(QString())) {
            continue;
        }
        co_return id;
    }
    co_return std::nullopt;
}

QCoro::Task<void> SessionReporter::endOnServer(Session s, quint32 key,
                                               std::shared_ptr<SessionApi> endpoint,
                                               QString serverId) {
    const QJsonObject body = WireBodies::sessionEnd(serverId, *s);
    co_await endpoint->updateSession(body);
    co_await m_database.sessionsDao().markSynced(key, serverId);
}

} // namespace lumetra
