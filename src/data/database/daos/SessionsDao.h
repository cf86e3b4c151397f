#pragma once

#include "data/database/BoxBase.h"
#include "data/database/models/EmpSessionModel.h"

#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace lumetra {

class LocalDatabase;

// The only way to read and change session records. Holds no state: every call looks up the
// box, so it always sees what the store holds now.
class SessionsDao final {
public:
    using Session = std::shared_ptr<EmpSessionModel>;
    // Date text ("2025-03-07") and seconds, oldest day first.
    using WeeklyBreakdown = QList<QPair<QString, qint64>>;

    explicit SessionsDao(LocalDatabase& database)
        : m_database(database) {}
    Q_DISABLE_COPY_MOVE(SessionsDao)

    QCoro::Task<quint32> insertSession(Session record);
    Session getSessionById(quint32 key) const;
    QCoro::Task<void> closeSession(quint32 key, QDateTime end);
    QCoro::Task<void> setServerSessionId(quint32 key, QString serverId);
    QCoro::Task<void> markSynced(quint32 key, QString serverId);
    QCoro::Task<void> giveUpOnSession(quint32 key);
    QCoro::Task<void> resetSession(quint32 key);
    QCoro::Task<void> reconcileClosedFromServer(quint32 key, QDateTime end,
                                                std::optional<qint64> durationSeconds);

    std::vector<Session> getUnsyncedSessions() const;
    std::vector<Session> getStuckOpenSessions() const;
    std::vector<Session> getCorruptSessions() const;
    // Sessions this workstation opened and never closed: a crash or power cut ended them.
    std::vector<Session> getLeftOpenSessions() const;
    // Marks an open session as still alive now, so a crash loses at most the time since.
    QCoro::Task<void> touchSession(quint32 key);

    QCoro::Task<qint64> totalSecondsToday(QString employeeId) const;
    QCoro::Task<qint64> totalBreakSecondsToday(QString employeeId) const;
    QCoro::Task<qint64> totalIdleSecondsToday(QString employeeId) const;
    QCoro::Task<WeeklyBreakdown> weeklyBreakdown(QString employeeId) const;
    bool hasSessionsToday(const QString& employeeId) const;

    QCoro::Task<void> seedFromServer(QJsonArray items, QString employeeId);
    QCoro::Task<void> repairDurationsFromTimestamps();
    QCoro::Task<void> purgeSyncedOlderThan();

    // A server date-time as local time: "Z", "+hh:mm" and "-hh:mm" are honoured, a time
    // without a zone is UTC, the first blank may stand for "T"; anything else is none.
    static std::optional<QDateTime> parseServerTime(const QJsonValue& value);
    // Whole seconds from start to end, clamped to 0 .. 2^31.
    static qint64 clampedSeconds(qint64 startMs, qint64 endMs);

    Box<EmpSessionModel> box() const;

private:
    qint64 nowMs() const;
    qint64 secondsToday(const QString& employeeId, const QString& type) const;
    qint64 sumWork(const QString& employeeId, const QString& type, qint64 fromMs,
                   qint64 toMs) const;
    QCoro::Task<void> seedOne(const QJsonValue& item, const QString& employeeId);

    LocalDatabase& m_database;
};

} // namespace lumetra
