#pragma once

#include "CodecRegistry.h"
#include "Frame.h"
#include "RecordTable.h"
#include "StoredObject.h"

#include <QList>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <map>
#include <memory>
#include <qcoro/qcorotask.h>
#include <vector>

namespace lumetra {

class BoxFile;
class Clock;
class FileCalls;

// What a box is opened with besides its name.
struct BoxOpenOptions {
    FileCalls* calls = nullptr;   // the real system calls when none
    const Clock* clock = nullptr; // the system clock when none
};

// One open box: all its records in memory under integer keys, every change appended to its
// file as one frame. Used only from the event loop; the file work runs on the box's own
// worker thread, one write at a time, in the order the writes were issued.
class BoxBase final : public std::enable_shared_from_this<BoxBase> {
public:
    ~BoxBase();
    Q_DISABLE_COPY_MOVE(BoxBase)

    using Options = BoxOpenOptions;

    static QCoro::Task<std::shared_ptr<BoxBase>> open(QString directory, QString name,
                                                      std::shared_ptr<const CodecRegistry> codecs,
                                                      int typeId, Options options = {});

    QString name() const { return m_name; }
    int typeId() const { return m_typeId; }
    bool isOpen() const { return m_open; }

    std::shared_ptr<StoredObject> get(quint32 key) const;
    QList<quint32> keys() const;
    std::vector<std::shared_ptr<StoredObject>> values() const;
    qsizetype length() const { return m_records.size(); }
    qint64 deletedEntries() const { return m_deletedEntries; }

    // Each write changes memory at once and completes when its frame is on stable storage;
    // a failed append undoes the change in memory and reaches the caller.
    QCoro::Task<quint32> add(std::shared_ptr<StoredObject> record);
    QCoro::Task<void> put(quint32 key, std::shared_ptr<StoredObject> record);
    // Copies the fields of one record of the box's kind into another.
    using Adopt = std::function<void(StoredObject& into, const StoredObject& from)>;
    // Writes `changed` under the key and moves its fields into the record in memory only once
    // its frame is on stable storage; a failed write leaves memory as it was. Make `changed`
    // from latest().
    QCoro::Task<void> replace(quint32 key, std::shared_ptr<StoredObject> changed, Adopt adopt);
    // What a change of the key should start from: the newest version written or being written,
    // so changes issued without awaiting each other all land. Null when the key is absent.
    std::shared_ptr<StoredObject> latest(quint32 key) const;
    QCoro::Task<void> remove(quint32 key);
    QCoro::Task<void> deleteAll(QList<quint32> keys);
    // Text field `field` of the record under the key, read back from its frame: for the texts
    // its records leave in the file. Runs after the writes already issued.
    QCoro::Task<QByteArray> readHeldText(quint32 key, int field);
    // Waits for the writes already issued, then releases the files.
    QCoro::Task<void> close();

    // Reported back from the worker thread: what the last write did on disk.
    struct WriteResult {
        bool ok = true;
        int kind = 0;
        QString error;
    };

private:
    struct Undo {
        quint32 key;
        std::shared_ptr<StoredObject> before; // null when the key was absent
        std::shared_ptr<StoredObject> after;  // null for a deletion
        bool countedDeletion;
    };

    BoxBase() = default;

    void ensureOpen() const;
    void bind(const std::shared_ptr<StoredObject>& record, quint32 key);
    static void unbind(const std::shared_ptr<StoredObject>& record);
    Undo applyPut(quint32 key, const std::shared_ptr<StoredObject>& record);
    // A key with replacements on their way to disk.
    struct InFlight {
        std::shared_ptr<StoredObject> latest; // null once the key is deleted
        int writes = 0;
        // Writes land in the order issued, but a write that is done before it is awaited
        // resumes at once, ahead of earlier ones whose news is still queued: memory takes only
        // a replacement newer than the last one it took.
        quint64 issued = 0;
        quint64 shown = 0;
    };

    void checkKind(const std::shared_ptr<StoredObject>& record) const;
    void noteWritten(quint32 key, const std::shared_ptr<StoredObject>& record);
    // Appends finished frames, or the one value frame `draft` of the key, its gaps filled from
    // the key's current frame.
    QCoro::Task<WriteResult> append(QByteArray frames, std::optional<Frame::Draft> draft = {},
                                    quint32 key = 0);
    QCoro::Task<void> write(Frame::Draft draft, quint32 key, std::vector<Undo> undo);
    QCoro::Task<void> write(QByteArray frames, std::vector<Undo> undo);
    void rollBack(const std::vector<Undo>& undo);
    QCoro::Task<void> compactIfWorthIt();

    QString m_name;
    int m_typeId = 0;
    std::shared_ptr<const CodecRegistry> m_codecs;
    const RecordCodec* m_codec = nullptr;
    RecordTable m_records; // settled between calls
    quint64 m_nextKey = 0;
    qint64 m_deletedEntries = 0;
    bool m_open = false;
    bool m_compacting = false;
    std::map<quint32, InFlight> m_inFlight;
    BoxLink* m_link = nullptr;       // the box's own count on it; every bound record holds one more
    std::unique_ptr<BoxFile> m_file; // touched only on m_worker's thread once open
    QThreadPool m_worker;            // declared last: joined before m_file goes away

    friend class StoredObject;
};

// The records of one kind, typed.
template <class T>
class Box final {
public:
    explicit Box(std::shared_ptr<BoxBase> box)
        : m_box(std::move(box)) {}

    std::shared_ptr<T> get(quint32 key) const {
        return std::static_pointer_cast<T>(m_box->get(key));
    }
    QList<quint32> keys() const { return m_box->keys(); }
    std::vector<std::shared_ptr<T>> values() const {
        std::vector<std::shared_ptr<T>> out;
        const auto all = m_box->values();
        out.reserve(all.size());
        for (const auto& r : all) {
            out.push_back(std::static_pointer_cast<T>(r));
        }
        return out;
    }
    qsizetype length() const { return m_box->length(); }
    QCoro::Task<quint32> add(std::shared_ptr<T> record) { return m_box->add(std::move(record)); }
    QCoro::Task<void> put(quint32 key, std::shared_ptr<T> record) {
        return m_box->put(key, std::move(record));
    }
    // Applies `change` to a copy of the record under the key and saves the copy; the record in
    // memory takes the change once it is on disk. False, writing nothing, when the key is absent.
    QCoro::Task<bool> update(quint32 key, std::function<void(T&)> change) {
        std::shared_ptr<StoredObject> base = m_box->latest(key);
        if (!base) {
            co_return false;
        }
        auto changed = std::make_shared<T>(static_cast<const T&>(*base));
        change(*changed);
        co_await m_box->replace(key, std::move(changed),
                                [](StoredObject& into, const StoredObject& from) {
                                    static_cast<T&>(into) = static_cast<const T&>(from);
                                });
        co_return true;
    }
    QCoro::Task<void> remove(quint32 key) { return m_box->remove(key); }
    QCoro::Task<void> deleteAll(QList<quint32> keys) { return m_box->deleteAll(std::move(keys)); }
    BoxBase& base() const { return *m_box; }

private:
    std::shared_ptr<BoxBase> m_box;
};

} // namespace lumetra
