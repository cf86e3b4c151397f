#include "SessionsDao.h"

#include "RetentionPolicy.h"
#include "ServerSessionReader.h"
#include "core/Clock.h"
#include "core/utils/JsonText.h"
#include "data/database/LocalDatabase.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <limits>

namespace lumetra {

namespace {

const QString kWork = QStringLiteral("WORK");
const QString kBreak = QStringLiteral("BREAK");
const QString kIdle = QStringLiteral("IDLE");
const QString kNullId = QStringLiteral("null");

constexpr qint64 kMaxDurationSeconds = 2147483648LL; // 2^31, as the server expects

qint64 startOfDayMs(const QDate& date) {
    return date.startOfDay().toMSecsSinceEpoch();
}

} // namespace

Box<EmpSessionModel> SessionsDao::box() const {
    return Box<EmpSessionModel>(m_database.box(QString::fromLatin1(LocalDatabase::kSessionsBox)));
}

qint64 SessionsDao::nowMs() const {
    return m_database.clock().nowMs();
}

qint64 SessionsDao::clampedSeconds(qint64 startMs, qint64 endMs) {
    // Whole seconds, fraction dropped toward zero, then clamped.
    const qint64 seconds = (endMs - startMs) / 1000;
    return std::clamp<qint64>(seconds, 0, kMaxDurationSeconds);
}

QCoro::Task<quint32> SessionsDao::insertSession(Session record) {
    Box<EmpSessionModel> b = box();
    const quint32 key = co_await b.add(std::move(record));
    co_return key;
}

SessionsDao::Session SessionsDao::getSessionById(quint32 key) const {
    return box().get(key);
}

QCoro::Task<void> SessionsDao::closeSession(quint32 key, QDateTime end) {
    co_await box().update(key, [&](EmpSessionModel& s) {
        s.endTimeMs = end.toMSecsSinceEpoch();
        s.durationSeconds = clampedSeconds(s.startTimeMs, *s.endTimeMs);
        s.syncToServer = 0;
        s.updatedAtMs = nowMs();
    });
}

QCoro::Task<void> SessionsDao::setServerSessionId(quint32 key, QString serverId) {
    co_await box().update(key, [&](EmpSessionModel& s) {
        s.serverSessionId = serverId;
        s.updatedAtMs = nowMs();
    });
}

QCoro::Task<void> SessionsDao::markSynced(quint32 key, QString serverId) {
    co_await box().update(key, [&](EmpSessionModel& s) {
        s.syncToServer = 1;
        s.serverSessionId = serverId;
        s.updatedAtMs = nowMs();
    });
}

QCoro::Task<void> SessionsDao::giveUpOnSession(quint32 key) {
    co_await box().update(key, [&](EmpSessionModel& s) {
        s.syncToServer = 1;
        s.updatedAtMs = nowMs();
    });
}

QCoro::Task<void> SessionsDao::resetSession(quint32 key) {
    co_await box().update(key, [&](EmpSessionModel& s) {
        s.syncToServer = 0;
        s.serverSessionId.reset();
        s.updatedAtMs = nowMs();
    });
}

QCoro::Task<void> SessionsDao::reconcileClosedFromServer(quint32 key, QDateTime end,
                                                         std::optional<qint64> durationSeconds) {
    co_await box().update(key, [&](EmpSessionModel& s) {
        s.endTimeMs = end.toMSecsSinceEpoch();
        s.durationSeconds =
            durationSeconds ? *durationSeconds : clampedSeconds(s.startTimeMs, *s.endTimeMs);
        s.syncToServer = 1;
        s.updatedAtMs = nowMs();
    });
}

std::vector<SessionsDao::Session> SessionsDao::getUnsyncedSessions() const {
    std::vector<Session> out;
    for (Session& s : box().values()) {
        if (s->syncToServer == 0 && (!s->serverSessionId || s->endTimeMs)) {
            out.push_back(std::move(s));
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const Session& a, const Session& b) {
        return a.get()->createdAtMs < b.get()->createdAtMs;
    });
    if (out.size() > 10) {
        out.resize(10);
    }
    return out;
}

std::vector<SessionsDao::Session> SessionsDao::getStuckOpenSessions() const {
    std::vector<Session> out;
    for (Session& s : box().values()) {
        if (s->serverSessionId && !s->endTimeMs) {
            out.push_back(std::move(s));
        }
    }
    return out;
}

std::vector<SessionsDao::Session> SessionsDao::getLeftOpenSessions() const {
    std::vector<Session> out;
    for (Session& s : box().values()) {
        // Seeded sessions arrive synced; an open one is the server's, not ours to close.
        if (!s->endTimeMs && s->syncToServer == 0) {
            out.push_back(std::move(s));
        }
    }
    return out;
}

QCoro::Task<void> SessionsDao::touchSession(quint32 key) {
    Session s = box().get(key);
    if (!s || s->endTimeMs) {
        co_return;
    }
    co_await box().update(key, [&](EmpSessionModel& changed) { changed.updatedAtMs = nowMs(); });
}

std::vector<SessionsDao::Session> SessionsDao::getCorruptSessions() const {
    std::vector<Session> out;
    for (Session& s : box().values()) {
        if (s->syncToServer == 1 && s->serverSessionId == kNullId) {
            out.push_back(std::move(s));
        }
    }
    return out;
}

qint64 SessionsDao::sumWork(const QString& employeeId, const QString& type, qint64 fromMs,
                            qint64 toMs) const {
    qint64 total = 0;
    for (const Session& s : box().values()) {
        if (s->employee == employeeId && s->sessionType == type && s->startTimeMs >= fromMs &&
            s->startTimeMs < toMs && qAddOverflow(total, s->durationSeconds, &total)) {
            // A record no clock could make must not wrap the day's figure round.
            return s->durationSeconds < 0 ? std::numeric_limits<qint64>::min()
                                          : std::numeric_limits<qint64>::max();
        }
    }
    return total;
}

qint64 SessionsDao::secondsToday(const QString& employeeId, const QString& type) const {
    // A calendar day: 23 or 25 hours long on the days the clock changes.
    const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs()).date();
    return sumWork(employeeId, type, startOfDayMs(today), startOfDayMs(today.addDays(1)));
}

QCoro::Task<qint64> SessionsDao::totalSecondsToday(QString employeeId) const {
    co_return secondsToday(employeeId, kWork);
}

QCoro::Task<qint64> SessionsDao::totalBreakSecondsToday(QString employeeId) const {
    co_return secondsToday(employeeId, kBreak);
}

QCoro::Task<qint64> SessionsDao::totalIdleSecondsToday(QString employeeId) const {
    co_return secondsToday(employeeId, kIdle);
}

QCoro::Task<SessionsDao::WeeklyBreakdown> SessionsDao::weeklyBreakdown(QString employeeId) const {
    const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs()).date();
    WeeklyBreakdown week;
    for (int n = 6; n >= 0; --n) {
        const QDate day = today.addDays(-n);
        week.append({day.toString(QStringLiteral("yyyy-MM-dd")),
                     sumWork(employeeId, kWork, startOfDayMs(day), startOfDayMs(day.addDays(1)))});
    }
    co_return week;
}

bool SessionsDao::hasSessionsToday(const QString& employeeId) const {
    const qint64 midnight = startOfDayMs(QDateTime::fromMSecsSinceEpoch(nowMs()).date());
    for (const Session& s : box().values()) {
        if (s->employee == employeeId && s->startTimeMs >= midnight) {
            return true;
        }
    }
    return false;
}

std::optional<QDateTime> SessionsDao::parseServerTime(const QJsonValue& value) {
    return ServerSessionReader::parseTime(value);
}

QCoro::Task<void> SessionsDao::seedFromServer(QJsonArray items, QString employeeId) {
    // A session already stored (recorded here, or seeded on an earlier day) is not added again:
    // it would count twice in the week's figures.
    QSet<QString> known;
    for (const Session& s : box().values()) {
        if (s->serverSessionId && *s->serverSessionId != kNullId) {
            known.insert(*s->serverSessionId);
        }
    }
    for (const QJsonValue& item : items) {
        const std::optional<QString> id =
            JsonText::toText(item.toObject().value(QStringLiteral("session_id")));
        if (id && known.contains(*id)) {
            continue;
        }
        if (id) {
            known.insert(*id);
        }
        try {
            co_await seedOne(item, employeeId);
        } catch (const std::exception&) {
            // One bad item never stops the others; the caller logs how many it passed.
        }
    }
}

QCoro::Task<void> SessionsDao::seedOne(const QJsonValue& item, const QString& employeeId) {
    std::shared_ptr<EmpSessionModel> record =
        ServerSessionReader::readSeed(item, employeeId, nowMs());
    if (!record) {
        co_return;
    }
    Box<EmpSessionModel> b = box();
    co_await b.add(std::move(record));
}

QCoro::Task<void> SessionsDao::repairDurationsFromTimestamps() {
    Box<EmpSessionModel> b = box();
    const QList<quint32> keys = b.keys();
    for (quint32 key : keys) {
        Session s = b.get(key);
        if (!s || !s->endTimeMs) {
            continue;
        }
        const qint64 d = clampedSeconds(s->startTimeMs, *s->endTimeMs);
        if (d != s->durationSeconds) {
            co_await b.update(key, [&](EmpSessionModel& changed) {
                changed.durationSeconds = d;
                changed.updatedAtMs = nowMs();
            });
        }
    }
}

QCoro::Task<void> SessionsDao::purgeSyncedOlderThan() {
    const qint64 cutoff = RetentionPolicy::cutoffMs(m_database.clock());
    QList<quint32> old;
    Box<EmpSessionModel> b = box();
    for (quint32 key : b.keys()) {
        const Session s = b.get(key);
        if (s->syncToServer == 1 && s->createdAtMs < cutoff) {
            old.push_back(key);
        }
    }
    co_await b.deleteAll(std::move(old));
}

} // namespace lumetra
