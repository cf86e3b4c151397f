#pragma once

#include "InFlightKeys.h"
#include "data/database/models/EmpSessionModel.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace lumetra {

class LocalDatabase;
class SessionApi;
class ShutdownService;

// The only code that creates, ends and repairs sessions on the API server. It keeps the
// server's id the moment a create succeeds, reports each session once at a time, and when a
// create went out and no answer came back it looks the session up in the server's list before
// it creates it again. The tracking controller and the synchroniser both report through it.
class SessionReporter final : public QObject {
    Q_OBJECT

public:
    using Session = std::shared_ptr<EmpSessionModel>;
    using SessionApiSource = std::function<std::shared_ptr<SessionApi>()>;
    using EmployeeSource = std::function<std::optional<QString>()>;

    static constexpr std::size_t kSyncBatch = 10;

    SessionReporter(LocalDatabase& database, SessionApiSource sessionApi, EmployeeSource employee,
                    QObject* parent = nullptr);
    ~SessionReporter() override;
    Q_DISABLE_COPY_MOVE(SessionReporter)

    // The controller's report of a new session: creates it on the server. Waits for a report
    // of the same session under way. Logged in the controller's words; never raises.
    QCoro::Task<void> reportStart(quint32 key, std::optional<QString> loginLocation);
    // The controller's report of a closed session: its end, after creating it when the server
    // has not got it yet. Waits like reportStart; never raises.
    QCoro::Task<void> reportEnd(quint32 key, std::optional<QString> loginLocation);
    // The synchroniser's: whatever the record still lacks on the server. A session being
    // reported right now is left for the next run. Logged in the synchroniser's words.
    QCoro::Task<void> syncSession(quint32 key);

    // Up to kSyncBatch unsynced sessions of the signed-in employee that can be sent now
    // (not being reported, and either without a server id or closed), oldest created first.
    std::vector<Session> sendableSessions() const;

    bool isReporting(quint32 key) const { return m_inFlight.contains(key); }
    bool isBusy() const { return !m_inFlight.isEmpty(); }
    // Completes when no report is under way.
    QCoro::Task<void> settled();
    // A create that went out without an answer; its session is looked for before the next.
    bool isOutcomeUnknown(quint32 key) const { return m_unknownCreates.contains(key); }

    // Registers as "SessionReporter": busy while a report is under way.
    void registerWithShutdown(ShutdownService& shutdown);

private:
    enum class Voice { controller, controllerQuiet, synchroniser };

    QCoro::Task<QString> ensureOnServer(Session session, quint32 key,
                                        std::shared_ptr<SessionApi> api,
                                        std::optional<QString> loginLocation, Voice voice);
    // Whether a create of this session may have reached the server before: then it is looked
    // up in the server's list before it is created.
    bool mayBeOnServer(quint32 key, Voice voice) const;
    void markOutcomeUnknown(quint32 key);
    // Keeps the server's id of the session in its record.
    QCoro::Task<QString> adoptFound(quint32 key, QString serverId);
    QCoro::Task<std::optional<QString>> findOnServer(std::shared_ptr<SessionApi> api,
                                                     Session session);
    QCoro::Task<void> endOnServer(Session session, quint32 key, std::shared_ptr<SessionApi> api,
                                  QString serverId);
    bool belongsToSignedIn(const EmpSessionModel& session) const;
    std::shared_ptr<SessionApi> api() const;

    LocalDatabase& m_database;
    SessionApiSource m_sessionApi;
    EmployeeSource m_employee;
    InFlightKeys m_inFlight;
    QSet<quint32> m_unknownCreates;
    // Looked up and not found, or refused by an answering server: created without a lookup.
    QSet<quint32> m_knownAbsent;
};

} // namespace lumetra
