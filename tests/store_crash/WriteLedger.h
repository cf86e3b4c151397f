#pragma once

#include "data/database/BoxBase.h"
#include "data/database/models/EmpSessionModel.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>
#include <set>

namespace lumetra::test {

// Everything the killed writers reported done, and what the store showed at each reopen: the
// floor that no reopened box may fall below. Each method answers with the first broken promise,
// or an empty text.
class WriteLedger final {
public:
    WriteLedger() = default;
    Q_DISABLE_COPY_MOVE(WriteLedger)

    // Call before each writer starts: what it may add is judged against this point.
    void startRound();
    // The complete lines of one writer's output; a line cut off by the kill is ignored.
    QString takeReport(const QByteArray& output);
    // Compares a reopened box with the promises, then takes what it holds as the new floor.
    QString checkAndAdopt(const Box<EmpSessionModel>& box);

    // The highest version reported or seen so far; writers number their writes above it.
    qint64 floor() const { return m_floor; }
    int writesReported() const { return m_writes; }
    int deletionsReported() const { return m_deletions; }
    int compactionsReported() const { return m_compactions; }
    bool sawReady() const { return m_sawReady; }

private:
    struct Entry {
        qint64 birth;
        qint64 version;
        bool deleting = false;
    };

    QString takeLine(const QByteArray& line);
    std::optional<quint32> highestKey() const;

    std::map<quint32, Entry> m_live;
    qint64 m_floor = 0;
    qint64 m_roundFloor = 0;
    std::optional<quint32> m_roundHighestKey;
    std::set<quint32> m_roundDeleted; // while one writer runs, a deleted key never returns
    int m_writes = 0;
    int m_deletions = 0;
    int m_compactions = 0;
    bool m_sawReady = false;
};

} // namespace lumetra::test
