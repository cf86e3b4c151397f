#pragma once

#include "StoredObject.h"

#include <map>
#include <memory>
#include <vector>

namespace lumetra {

// The live records of a box by key, in one sorted array: keys mostly arrive in ascending order
// (reading a file, adding records), so the common insert is an append, and listing the box in
// key order is a walk over contiguous memory.
//
// Changes may leave the table unsettled: a removed key leaves a hole, and a new key below the
// highest waits aside. find() and size() are right at all times; entries() needs settle() after
// the last change, so removing or inserting many keys costs one pass instead of one per key.
class RecordTable final {
public:
    struct Entry {
        quint32 key = 0;
        std::shared_ptr<StoredObject> record; // null: a hole left by remove()
    };
    using Entries = std::vector<Entry>;

    // The table that a file's changes leave, applied in file order (a null record deletes its
    // key), built in the memory of `changes` itself. Adds every replaced or deleted entry to
    // `dropped`. The result is settled.
    static RecordTable replay(Entries changes, qint64& dropped);

    RecordTable() = default;
    RecordTable(RecordTable&&) noexcept = default;
    RecordTable& operator=(RecordTable&&) noexcept = default;
    Q_DISABLE_COPY(RecordTable)

    qsizetype size() const { return m_live; }
    bool isEmpty() const { return m_live == 0; }

    std::shared_ptr<StoredObject> find(quint32 key) const;
    // Sets the record under the key; returns the one it replaces, null when the key was absent.
    std::shared_ptr<StoredObject> assign(quint32 key, std::shared_ptr<StoredObject> record);
    // Takes the key out; returns its record, null when the key was absent.
    std::shared_ptr<StoredObject> remove(quint32 key);
    void settle();

    // Live records in ascending key order; only after settle().
    const Entries& entries() const;

private:
    Entry* slot(quint32 key);
    const Entry* slot(quint32 key) const;

    Entries m_sorted;
    std::map<quint32, std::shared_ptr<StoredObject>> m_late; // new keys below the highest
    qsizetype m_live = 0;
    qsizetype m_holes = 0;
};

} // namespace lumetra
