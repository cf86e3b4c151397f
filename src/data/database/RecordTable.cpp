#include "RecordTable.h"

#include <algorithm>

namespace lumetra {

namespace {

bool keyBelow(const RecordTable::Entry& e, quint32 key) {
    return e.key < key;
}

} // namespace

const RecordTable::Entry* RecordTable::slot(quint32 key) const {
    const auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), key, keyBelow);
    return it != m_sorted.end() && it->key == key ? &*it : nullptr;
}

RecordTable::Entry* RecordTable::slot(quint32 key) {
    return const_cast<Entry*>(std::as_const(*this).slot(key));
}

std::shared_ptr<StoredObject> RecordTable::find(quint32 key) const {
    if (const Entry* e = slot(key)) {
        return e->record;
    }
    if (!m_late.empty()) {
        const auto it = m_late.find(key);
        if (it != m_late.end()) {
            return it->second;
        }
    }
    return nullptr;
}

std::shared_ptr<StoredObject> RecordTable::assign(quint32 key,
                                                  std::shared_ptr<StoredObject> record) {
    if (m_sorted.empty() || key > m_sorted.back().key) {
        m_sorted.push_back({key, std::move(record)});
        ++m_live;
        return nullptr;
    }
    if (Entry* e = slot(key)) {
        if (!e->record) {
            --m_holes;
            ++m_live;
        }
        std::swap(e->record, record);
        return record;
    }
    auto [it, inserted] = m_late.try_emplace(key);
    if (inserted) {
        ++m_live;
    }
    std::swap(it->second, record);
    return record;
}

std::shared_ptr<StoredObject> RecordTable::remove(quint32 key) {
    std::shared_ptr<StoredObject> was;
    if (Entry* e = slot(key)) {
        if (e->record) {
            was = std::move(e->record);
            e->record = nullptr;
            ++m_holes;
            --m_live;
        }
        return was;
    }
    const auto it = m_late.find(key);
    if (it != m_late.end()) {
        was = std::move(it->second);
        m_late.erase(it);
        --m_live;
    }
    return was;
}

void RecordTable::settle() {
    if (m_holes > 0) {
        std::erase_if(m_sorted, [](const Entry& e) { return !e.record; });
        m_holes = 0;
    }
    if (!m_late.empty()) {
        Entries merged;
        merged.reserve(m_sorted.size() + m_late.size());
        auto late = m_late.begin();
        for (Entry& e : m_sorted) {
            for (; late != m_late.end() && late->first < e.key; ++late) {
                merged.push_back({late->first, std::move(late->second)});
            }
            merged.push_back(std::move(e));
        }
        for (; late != m_late.end(); ++late) {
            merged.push_back({late->first, std::move(late->second)});
        }
        m_sorted = std::move(merged);
        m_late.clear();
    }
}

RecordTable RecordTable::replay(Entries changes, qint64& dropped) {
    RecordTable table;
    // The sorted part grows at the front of the array while the changes are read behind it.
    size_t sorted = 0;
    const auto find = [&](quint32 key) -> Entry* {
        const auto end = changes.begin() + static_cast<std::ptrdiff_t>(sorted);
        const auto it = std::lower_bound(changes.begin(), end, key, keyBelow);
        return it != end && it->key == key ? &*it : nullptr;
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        Entry& change = changes[i];
        const quint32 key = change.key;
        if (change.record && (sorted == 0 || key > changes[sorted - 1].key)) {
            // Every entry between the sorted part and this one has been read and emptied.
            if (i != sorted) {
                changes[sorted] = std::move(change);
            }
            ++sorted;
            ++table.m_live;
            continue;
        }
        std::shared_ptr<StoredObject> record = std::move(change.record);
        if (Entry* e = find(key)) {
            if (e->record) {
                ++dropped;
                --table.m_live;
                ++table.m_holes;
            }
            if (record) {
                --table.m_holes;
                ++table.m_live;
            }
            e->record = std::move(record);
            continue;
        }
        const auto late = table.m_late.find(key);
        if (late != table.m_late.end()) {
            ++dropped;
            if (record) {
                late->second = std::move(record);
            } else {
                table.m_late.erase(late);
                --table.m_live;
            }
        } else if (record) {
            table.m_late.emplace(key, std::move(record));
            ++table.m_live;
        }
    }
    changes.resize(sorted);
    table.m_sorted = std::move(changes);
    table.settle();
    return table;
}

const RecordTable::Entries& RecordTable::entries() const {
    Q_ASSERT(m_holes == 0 && m_late.empty());
    return m_sorted;
}

} // namespace lumetra
