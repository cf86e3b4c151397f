#include "BoxBase.h"

#include "BoxFile.h"
#include "Frame.h"
#include "StoreError.h"
#include "core/Clock.h"

#include <QDebug>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace lumetra {

namespace {

constexpr qint64 kCompactAboveDeleted = 60;
constexpr double kCompactAboveRatio = 0.15;
constexpr quint64 kKeyLimit = 0x100000000ULL;

struct OpenOutcome {
    std::unique_ptr<BoxFile> file;
    BoxReader::Loaded loaded;
    bool ok = false;
    StoreError::Kind kind = StoreError::Kind::Io;
    QString error;
};

BoxBase::WriteResult failure(const StoreError& e) {
    return {false, static_cast<int>(e.kind()), e.message()};
}

} // namespace

BoxBase::~BoxBase() {
    m_worker.waitForDone();
    if (m_link != nullptr) {
        m_link->release();
    }
}

QCoro::Task<std::shared_ptr<BoxBase>> BoxBase::open(QString directory, QString name,
                                                    std::shared_ptr<const CodecRegistry> codecs,
                                                    int typeId, Options options) {
    name = name.toLower();
    const RecordCodec* codec = codecs->find(typeId);
    if (codec == nullptr) {
        throw StoreError(StoreError::Kind::Usage,
                         QStringLiteral("No codec is registered for type id %1.").arg(typeId));
    }
    // The box exists before its file is read, so the worker binds each record as it reads it
    // and hands over a finished table: the event loop only moves it in.
    std::shared_ptr<BoxBase> box(new BoxBase);
    box->m_link = new BoxLink(box);
    box->m_link->retain();
    const BoxFile::Options fileOptions{
        options.calls, (options.clock != nullptr ? *options.clock : Clock::system()).nowMs()};
    QFuture<std::shared_ptr<OpenOutcome>> future =
        QtConcurrent::run([directory, name, codecs, typeId, fileOptions, link = box->m_link] {
            auto outcome = std::make_shared<OpenOutcome>();
            // Fresh records, bound on the decoding threads: one count for the whole piece.
            // Nothing can drop these records before this returns, so the count is taken after.
            const BoxReader::Adopt adopt = [link](RecordTable::Entry* entries, qsizetype count) {
                qint64 records = 0;
                for (qsizetype i = 0; i < count; ++i) {
                    if (StoredObject* record = entries[i].record.get()) {
                        record->m_link = link;
                        record->m_key = entries[i].key;
                        ++records;
                    }
                }
                link->retain(records);
            };
            try {
                outcome->file = BoxFile::open(directory, name, *codecs, typeId, outcome->loaded,
                                              adopt, fileOptions);
                outcome->ok = true;
            } catch (const StoreError& e) {
                outcome->kind = e.kind();
                outcome->error = e.message();
            }
            return outcome;
        });
    std::shared_ptr<OpenOutcome> outcome = co_await future;
    if (!outcome->ok) {
        throw StoreError(outcome->kind, outcome->error);
    }

    box->m_name = name;
    box->m_typeId = typeId;
    box->m_codecs = std::move(codecs);
    box->m_codec = codec;
    box->m_file = std::move(outcome->file);
    box->m_worker.setMaxThreadCount(1);
    box->m_deletedEntries = outcome->loaded.deletedEntries;
    box->m_nextKey = outcome->loaded.maxKey ? quint64(*outcome->loaded.maxKey) + 1 : 0;
    box->m_records = std::move(outcome->loaded.records);
    box->m_open = true;
    co_return box;
}

std::shared_ptr<StoredObject> BoxBase::get(quint32 key) const {
    return m_records.find(key);
}

QList<quint32> BoxBase::keys() const {
    QList<quint32> out;
    out.reserve(m_records.size());
    for (const RecordTable::Entry& e : m_records.entries()) {
        out.push_back(e.key);
    }
    return out;
}

std::vector<std::shared_ptr<StoredObject>> BoxBase::values() const {
    std::vector<std::shared_ptr<StoredObject>> out;
    out.reserve(static_cast<size_t>(m_records.size()));
    for (const RecordTable::Entry& e : m_records.entries()) {
        out.push_back(e.record);
    }
    return out;
}

void BoxBase::ensureOpen() const {
    if (!m_open) {
        throw StoreError(StoreError::Kind::Usage,
                         QStringLiteral("The box %1 is closed.").arg(m_name));
    }
}

void BoxBase::bind(const std::shared_ptr<StoredObject>& record, quint32 key) {
    if (record->m_link != m_link) {
        unbind(record);
        m_link->retain();
        record->m_link = m_link;
    }
    record->m_key = key;
}

void BoxBase::unbind(const std::shared_ptr<StoredObject>& record) {
    if (record && record->m_link != nullptr) {
        std::exchange(record->m_link, nullptr)->release();
    }
}

BoxBase::Undo BoxBase::applyPut(quint32 key, const std::shared_ptr<StoredObject>& record) {
    std::shared_ptr<StoredObject> before = m_records.assign(key, record);
    m_records.settle();
    Undo undo{key, before, record, before != nullptr};
    if (before && before != record) {
        unbind(before);
    }
    bind(record, key);
    if (undo.countedDeletion) {
        ++m_deletedEntries;
    }
    m_nextKey = std::max<quint64>(m_nextKey, quint64(key) + 1);
    return undo;
}

QCoro::Task<quint32> BoxBase::add(std::shared_ptr<StoredObject> record) {
    ensureOpen();
    if (!record || record->typeId() != m_typeId) {
        throw StoreError(
            StoreError::Kind::Usage,
            QStringLiteral("The box %1 does not hold this kind of record.").arg(m_name));
    }
    if (record->isInBox()) {
        throw StoreError(StoreError::Kind::Usage,
                         QStringLiteral("The record is already stored under a key."));
    }
    if (m_nextKey >= kKeyLimit) {
        throw StoreError(StoreError::Kind::Usage,
                         QStringLiteral("The box %1 has no keys left.").arg(m_name));
    }
    const auto key = static_cast<quint32>(m_nextKey);
    Frame::Draft frame = Frame::draftValue(key, *m_codec, *record);
    if (!frame.gaps.empty()) {
        throw StoreError(StoreError::Kind::Usage,
                         QStringLiteral("A text of the record is in another record's frame."));
    }
    std::vector<Undo> undo{applyPut(key, record)};
    co_await write(std::move(frame), key, std::move(undo));
    record->leaveLargeTextsInFile(); // a no-op unless the box keeps them there
    co_return key;
}

QCoro::Task<void> BoxBase::put(quint32 key, std::shared_ptr<StoredObject> record) {
    ensureOpen();
    checkKind(record);
    if (record->isInBox() && (record->m_link != m_link || record->m_key != key)) {
        throw StoreError(StoreError::Kind::Usage,
                         QStringLiteral("The record is already stored under another key."));
    }
    Frame::Draft frame = Frame::draftValue(key, *m_codec, *record);
    std::vector<Undo> undo{applyPut(key, record)};
    noteWritten(key, record);
    co_await write(std::move(frame), key, std::move(undo));
    if (m_records.find(key) == record) {
        record->leaveLargeTextsInFile();
    }
}

void BoxBase::checkKind(const std::shared_ptr<StoredObject>& record) const {
    if (!record || record->typeId() != m_typeId) {
        throw StoreError(
            StoreError::Kind::Usage,
            QStringLiteral("The box %1 does not hold this kind of record.").arg(m_name));
    }
}

void BoxBase::noteWritten(quint32 key, const std::shared_ptr<StoredObject>& record) {
    const auto it = m_inFlight.find(key);
    if (it != m_inFlight.end()) {
        it->second.latest = record;
    }
}

std::shared_ptr<StoredObject> BoxBase::latest(quint32 key) const {
    const auto it = m_inFlight.find(key);
    return it != m_inFlight.end() ? it->second.latest : m_records.find(key);
}

QCoro::Task<void> BoxBase::replace(quint32 key, std::shared_ptr<StoredObject> changed,
                                   Adopt adopt) {
    ensureOpen();
    checkKind(changed);
    if (changed->isInBox()) {
        throw StoreError(StoreError::Kind::Usage,
                         QStringLiteral("The record is already stored under a key."));
    }
    const std::shared_ptr<StoredObject> shown = m_records.find(key);
    Frame::Draft frame = Frame::draftValue(key, *m_codec, *changed);
    InFlight& flight = m_inFlight[key];
    flight.latest = changed;
    ++flight.writes;
    const quint64 issued = ++flight.issued;
    std::shared_ptr<BoxBase> self = shared_from_this();
    const WriteResult result = co_await append({}, std::move(frame), key);
    bool newest = true;
    const auto it = m_inFlight.find(key);
    if (it != m_inFlight.end()) {
        newest = issued > it->second.shown;
        if (result.ok && newest) {
            it->second.shown = issued;
        }
        if (--it->second.writes == 0) {
            m_inFlight.erase(it);
        }
    }
    if (!result.ok) {
        throw StoreError(static_cast<StoreError::Kind>(result.kind), result.error);
    }
    const std::shared_ptr<StoredObject> now = m_records.find(key);
    if (now) {
        ++m_deletedEntries;
        // The record keeps its identity, so whoever holds it sees the change once it is on
        // disk. A put issued meanwhile comes later on disk and wins; a newer replacement
        // already shown holds this one's change too.
        if (now == shown && newest) {
            adopt(*now, *changed);
            now->leaveLargeTextsInFile();
        }
    }
    co_await compactIfWorthIt();
}

QCoro::Task<void> BoxBase::remove(quint32 key) {
    QList<quint32> keys{key};
    co_await deleteAll(std::move(keys));
}

QCoro::Task<void> BoxBase::deleteAll(QList<quint32> keys) {
    ensureOpen();
    QByteArray frames;
    std::vector<Undo> undo;
    for (quint32 key : keys) {
        std::shared_ptr<StoredObject> before = m_records.remove(key);
        if (!before) {
            continue;
        }
        frames += Frame::encodeDeletion(key);
        noteWritten(key, nullptr);
        unbind(before);
        undo.push_back({key, std::move(before), nullptr, true});
        ++m_deletedEntries;
    }
    m_records.settle();
    if (undo.empty()) {
        co_return;
    }
    co_await write(std::move(frames), std::move(undo));
}

QCoro::Task<BoxBase::WriteResult> BoxBase::append(QByteArray frames,
                                                  std::optional<Frame::Draft> draft, quint32 key) {
    // Holding ourselves keeps the box alive until the worker has answered.
    std::shared_ptr<BoxBase> self = shared_from_this();
    BoxFile* file = m_file.get();
    QFuture<WriteResult> done = QtConcurrent::run(
        &m_worker, [file, frames = std::move(frames), draft = std::move(draft), key] {
            try {
                if (draft) {
                    file->append(Frame::complete(
                        *draft, [file, key](int field) { return file->heldText(key, field); }));
                } else {
                    file->append(frames);
                }
                return WriteResult{};
            } catch (const StoreError& e) {
                return failure(e);
            }
        });
    co_return co_await done;
}

QCoro::Task<void> BoxBase::write(Frame::Draft draft, quint32 key, std::vector<Undo> undo) {
    std::shared_ptr<BoxBase> self = shared_from_this();
    const WriteResult result = co_await append({}, std::move(draft), key);
    if (!result.ok) {
        rollBack(undo);
        throw StoreError(static_cast<StoreError::Kind>(result.kind), result.error);
    }
    co_await compactIfWorthIt();
}

QCoro::Task<QByteArray> BoxBase::readHeldText(quint32 key, int field) {
    ensureOpen();
    struct Read {
        QByteArray bytes;
        WriteResult result;
    };
    std::shared_ptr<BoxBase> self = shared_from_this();
    BoxFile* file = m_file.get();
    QFuture<Read> done = QtConcurrent::run(&m_worker, [file, key, field] {
        try {
            return Read{file->heldText(key, field), {}};
        } catch (const StoreError& e) {
            return Read{{}, failure(e)};
        }
    });
    Read read = co_await done;
    if (!read.result.ok) {
        throw StoreError(static_cast<StoreError::Kind>(read.result.kind), read.result.error);
    }
    co_return std::move(read.bytes);
}

QCoro::Task<void> BoxBase::write(QByteArray frames, std::vector<Undo> undo) {
    std::shared_ptr<BoxBase> self = shared_from_this();
    const WriteResult result = co_await append(std::move(frames));
    if (!result.ok) {
        rollBack(undo);
        throw StoreError(static_cast<StoreError::Kind>(result.kind), result.error);
    }
    co_await compactIfWorthIt();
}

void BoxBase::rollBack(const std::vector<Undo>& undo) {
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
        const std::shared_ptr<StoredObject> now = m_records.find(it->key);
        // A later write has already changed this key again: that state wins.
        if (now != it->after) {
            continue;
        }
        if (it->countedDeletion) {
            --m_deletedEntries;
        }
        if (it->before) {
            if (it->after && it->after != it->before) {
                unbind(it->after);
            }
            m_records.assign(it->key, it->before);
            bind(it->before, it->key);
        } else {
            unbind(it->after);
            m_records.remove(it->key);
        }
    }
    m_records.settle();
}

QCoro::Task<void> BoxBase::compactIfWorthIt() {
    const double live = static_cast<double>(m_records.size());
    const bool worthIt =
        m_deletedEntries > kCompactAboveDeleted &&
        (live == 0 || static_cast<double>(m_deletedEntries) / live > kCompactAboveRatio);
    if (!worthIt || !m_open || m_compacting) {
        co_return;
    }
    // Writes queued behind the compaction land in the new file: only what was counted up to
    // here goes away with it, and only when it succeeds, so a failed one is tried again soon.
    const qint64 compacted = m_deletedEntries;
    m_compacting = true;
    std::shared_ptr<BoxBase> self = shared_from_this();
    BoxFile* file = m_file.get();
    QFuture<WriteResult> done = QtConcurrent::run(&m_worker, [file] {
        try {
            file->compact();
            return WriteResult{};
        } catch (const StoreError& e) {
            return failure(e);
        }
    });
    const WriteResult result = co_await done;
    m_compacting = false;
    if (!result.ok) {
        // The records are safe in the old file; only the space is not reclaimed.
        qWarning().noquote() << result.error;
        co_return;
    }
    m_deletedEntries = std::max<qint64>(0, m_deletedEntries - compacted);
}

QCoro::Task<void> BoxBase::close() {
    if (!m_open) {
        co_return;
    }
    m_open = false;
    std::shared_ptr<BoxBase> self = shared_from_this();
    BoxFile* file = m_file.get();
    QFuture<void> done = QtConcurrent::run(&m_worker, [file] { file->close(); });
    co_await done;
}

QCoro::Task<void> StoredObject::save() {
    std::shared_ptr<BoxBase> box = m_link != nullptr ? m_link->box() : nullptr;
    std::shared_ptr<StoredObject> self = box ? box->get(m_key) : nullptr;
    if (!box || self.get() != this) {
        throw StoreError(StoreError::Kind::Usage, QStringLiteral("The record is not in a box."));
    }
    co_await box->put(m_key, std::move(self));
}

} // namespace lumetra
