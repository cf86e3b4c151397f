#pragma once

#include "data/database/models/EmpSessionModel.h"

#include <QString>
#include <memory>

// Session records whose every field follows from two numbers: the record's birth (the version
// it was added with, kept in createdAtMs) and its current version (kept in updatedAtMs). A
// reader can then tell a whole record from a garbled one, or from one under the wrong key.
namespace lumetra::test::SessionPattern {

inline constexpr qint64 kBaseMs = 1735689600000; // 2025-01-01 00:00 UTC

inline void fill(EmpSessionModel& r, qint64 birth, qint64 version) {
    static const QString types[] = {QStringLiteral("WORK"), QStringLiteral("BREAK"),
                                    QStringLiteral("IDLE")};
    r.sessionType = types[version % 3];
    r.employee = QStringLiteral("emp-%1").arg(birth);
    r.taskId = std::nullopt;
    if (version % 4 != 0) {
        r.taskId = QStringLiteral("task-%1").arg(version);
    }
    r.project = std::nullopt;
    if (version % 5 != 1) {
        r.project = QStringLiteral("project-%1").arg(birth % 7);
    }
    r.startTimeMs = kBaseMs + birth * 1000;
    r.endTimeMs = std::nullopt;
    if (version % 3 != 2) {
        r.endTimeMs = r.startTimeMs + version;
    }
    r.durationSeconds = version;
    r.notes = std::nullopt;
    // Sizes vary from frame to frame so that appends straddle page boundaries.
    if (version % 6 != 0) {
        r.notes = QStringLiteral("note \u00e9 %1 ").arg(version) +
                  QString(static_cast<qsizetype>(version % 300), u'n');
    }
    r.syncToServer = version % 2;
    r.serverSessionId = std::nullopt;
    if (version % 7 == 0) {
        r.serverSessionId = QStringLiteral("null");
    } else if (version % 7 != 1) {
        r.serverSessionId = QStringLiteral("srv-%1").arg(version);
    }
    r.createdAtMs = kBaseMs + birth;
    r.updatedAtMs = kBaseMs + version;
}

inline std::shared_ptr<EmpSessionModel> make(qint64 birth, qint64 version) {
    auto r = std::make_shared<EmpSessionModel>(0, QString(), std::nullopt, QString(), 0,
                                               std::nullopt, 0);
    fill(*r, birth, version);
    return r;
}

inline qint64 birthOf(const EmpSessionModel& r) {
    return r.createdAtMs - kBaseMs;
}

inline qint64 versionOf(const EmpSessionModel& r) {
    return r.updatedAtMs - kBaseMs;
}

// The first field that breaks the pattern, or an empty text when the record is whole.
inline QString mismatch(const EmpSessionModel& r) {
    const qint64 birth = birthOf(r);
    const qint64 version = versionOf(r);
    if (birth <= 0 || version < birth) {
        return QStringLiteral("createdAtMs/updatedAtMs (birth %1, version %2)")
            .arg(birth)
            .arg(version);
    }
    const auto want = make(birth, version);
    if (r.sessionType != want->sessionType) {
        return QStringLiteral("sessionType");
    }
    if (r.employee != want->employee) {
        return QStringLiteral("employee");
    }
    if (r.taskId != want->taskId) {
        return QStringLiteral("taskId");
    }
    if (r.project != want->project) {
        return QStringLiteral("project");
    }
    if (r.startTimeMs != want->startTimeMs) {
        return QStringLiteral("startTimeMs");
    }
    if (r.endTimeMs != want->endTimeMs) {
        return QStringLiteral("endTimeMs");
    }
    if (r.durationSeconds != want->durationSeconds) {
        return QStringLiteral("durationSeconds");
    }
    if (r.notes != want->notes) {
        return QStringLiteral("notes");
    }
    if (r.syncToServer != want->syncToServer) {
        return QStringLiteral("syncToServer");
    }
    if (r.serverSessionId != want->serverSessionId) {
        return QStringLiteral("serverSessionId");
    }
    return {};
}

} // namespace lumetra::test::SessionPattern
