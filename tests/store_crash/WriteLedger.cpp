#include "WriteLedger.h"

#include "SessionPattern.h"

#include <QList>
#include <algorithm>

namespace lumetra::test {

namespace Pattern = SessionPattern;

void WriteLedger::startRound() {
    m_roundFloor = m_floor;
    m_roundHighestKey = highestKey();
    m_roundDeleted.clear();
    m_sawReady = false;
}

std::optional<quint32> WriteLedger::highestKey() const {
    if (m_live.empty()) {
        return std::nullopt;
    }
    return m_live.rbegin()->first;
}

QString WriteLedger::takeReport(const QByteArray& output) {
    const qsizetype end = output.lastIndexOf('\n');
    if (end < 0) {
        return {};
    }
    const QList<QByteArray> lines = output.left(end).split('\n');
    for (const QByteArray& line : lines) {
        const QString error = takeLine(line);
        if (!error.isEmpty()) {
            return QStringLiteral("%1 (line \"%2\")").arg(error, QString::fromUtf8(line));
        }
    }
    return {};
}

QString WriteLedger::takeLine(const QByteArray& line) {
    const QList<QByteArray> words = line.split(' ');
    const QByteArray& what = words.first();
    if (what == "ready" && words.size() == 2) {
        m_sawReady = true;
        return {};
    }
    if (what == "compacted" && words.size() == 1) {
        ++m_compactions;
        return {};
    }
    if (what == "put" && words.size() == 4) {
        const quint32 key = words[1].toUInt();
        const qint64 birth = words[2].toLongLong();
        const qint64 version = words[3].toLongLong();
        ++m_writes;
        m_floor = std::max(m_floor, version);
        auto it = m_live.find(key);
        if (it == m_live.end()) {
            // Adds may be reported out of key order: a write that set off a compaction
            // completes after the writes queued behind it.
            if (m_roundHighestKey && key <= *m_roundHighestKey) {
                return QStringLiteral("new key %1 is not above the keys live at open (%2)")
                    .arg(key)
                    .arg(*m_roundHighestKey);
            }
            if (m_roundDeleted.count(key) != 0) {
                return QStringLiteral("key %1 was issued again after its deletion").arg(key);
            }
            if (birth != version) {
                return QStringLiteral("an add that is not the record's first version");
            }
            m_live.emplace(key, Entry{birth, version});
            return {};
        }
        Entry& e = it->second;
        if (e.deleting) {
            return QStringLiteral("a write to a key being deleted");
        }
        if (birth != e.birth) {
            return QStringLiteral("key %1 changed records (born %2, was born %3)")
                .arg(key)
                .arg(birth)
                .arg(e.birth);
        }
        if (version <= e.version) {
            return QStringLiteral("key %1 went back from version %2").arg(key).arg(e.version);
        }
        e.version = version;
        return {};
    }
    if ((what == "intent-del" || what == "del") && words.size() == 2) {
        const quint32 key = words[1].toUInt();
        auto it = m_live.find(key);
        if (it == m_live.end()) {
            return QStringLiteral("deletion of a key that is not live");
        }
        if (what == "intent-del") {
            it->second.deleting = true;
        } else {
            m_live.erase(it);
            m_roundDeleted.insert(key);
            ++m_deletions;
        }
        return {};
    }
    return QStringLiteral("unreadable report");
}

QString WriteLedger::checkAndAdopt(const Box<EmpSessionModel>& box) {
    std::map<quint32, Entry> seen;
    for (const auto& record : box.values()) {
        const quint32 key = record->key().value();
        const QString broken = Pattern::mismatch(*record);
        if (!broken.isEmpty()) {
            return QStringLiteral("key %1 is garbled: %2").arg(key).arg(broken);
        }
        const qint64 birth = Pattern::birthOf(*record);
        const qint64 version = Pattern::versionOf(*record);
        auto it = m_live.find(key);
        if (it != m_live.end()) {
            if (birth != it->second.birth) {
                return QStringLiteral("key %1 holds the record born at %2, not at %3")
                    .arg(key)
                    .arg(birth)
                    .arg(it->second.birth);
            }
            if (version < it->second.version) {
                return QStringLiteral("key %1 went back from reported version %2 to %3")
                    .arg(key)
                    .arg(it->second.version)
                    .arg(version);
            }
        } else {
            // Not reported: only the last writer can have added it, above all it found.
            if (birth <= m_roundFloor) {
                return QStringLiteral("key %1 came back with a record born at %2, before the "
                                      "last writer started (%3)")
                    .arg(key)
                    .arg(birth)
                    .arg(m_roundFloor);
            }
            if (m_roundHighestKey && key <= *m_roundHighestKey) {
                return QStringLiteral("unreported key %1 is not above the live key %2")
                    .arg(key)
                    .arg(*m_roundHighestKey);
            }
        }
        seen.emplace(key, Entry{birth, version});
        m_floor = std::max(m_floor, version);
    }
    for (const auto& [key, e] : m_live) {
        if (!e.deleting && seen.count(key) == 0) {
            return QStringLiteral("key %1 is lost (reported version %2)").arg(key).arg(e.version);
        }
    }
    m_live = std::move(seen);
    return {};
}

} // namespace lumetra::test
