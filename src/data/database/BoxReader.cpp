#include "BoxReader.h"

#include "BinaryReader.h"
#include "Frame.h"
#include "ParallelPieces.h"
#include "StoreError.h"
#include "SystemPages.h"
#include "TextPool.h"
#include "ValueCodec.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>

namespace lumetra::BoxReader {

ValueFrame decodeValue(quint32 key, quint8 valueType, QByteArrayView record,
                       const CodecRegistry& codecs) {
    if (valueType < kRecordTypeOffset) {
        throw StoreError(StoreError::Kind::Corrupt,
                         QStringLiteral("Value type %1 is not a record.").arg(valueType));
    }
    const int typeId = valueType - kRecordTypeOffset;
    const RecordCodec* codec = codecs.find(typeId);
    if (codec == nullptr) {
        throw StoreError(StoreError::Kind::Corrupt,
                         QStringLiteral("Unknown type id %1.").arg(typeId));
    }
    BinaryReader in(record);
    ValueFrame v{key, codec, ValueCodec::readFields(in), 0, 0};
    codec->check(v.fields);
    return v;
}

qsizetype scan(QByteArrayView data, const CodecRegistry& codecs, const Visitor& visitor) {
    qsizetype offset = 0;
    while (offset < data.size()) {
        const std::optional<qsizetype> length = Frame::acceptedLength(data, offset);
        if (!length) {
            break;
        }
        const QByteArrayView bytes = data.sliced(offset, *length);
        std::optional<quint32> key;
        try {
            const Frame::Decoded frame = Frame::decode(bytes);
            key = frame.key;
            if (frame.isDeletion) {
                visitor.onDeletion(frame.key);
            } else {
                ValueFrame v = decodeValue(frame.key, frame.valueType, frame.record, codecs);
                v.offset = offset;
                v.length = *length;
                visitor.onValue(v);
            }
        } catch (const StoreError& e) {
            if (!visitor.onUndecodable || e.kind() != StoreError::Kind::Corrupt) {
                throw StoreError(
                    e.kind(), QStringLiteral("Frame at byte %1: %2").arg(offset).arg(e.message()));
            }
            visitor.onUndecodable({offset, *length, key, e.message()});
        }
        offset += *length;
    }
    return offset;
}

namespace {

// Where the pieces of a file begin, worked out from the frame lengths alone: the checksums
// are the pieces' own work. The walk stops where scan() would stop for a bad length, so a
// frame at `end` (when it is before the file's end) is never accepted.
struct Layout {
    struct Span {
        qint64 begin;
        qint64 end;
        qsizetype frames;
    };
    std::vector<Span> pieces;
    qint64 end = 0;
};

// `lengthAt(offset)` gives the length field of the frame there, none when its four bytes
// cannot be had.
template <class LengthAt>
Layout layOutWith(qint64 size, qint64 pieceBytes, LengthAt lengthAt) {
    Layout out;
    qint64 begin = 0;
    qsizetype frames = 0;
    qint64 offset = 0;
    while (size - offset >= 4) {
        const std::optional<quint32> length = lengthAt(offset);
        if (!length || *length < Frame::kMinLength || *length > size - offset) {
            break;
        }
        ++frames;
        offset += *length;
        if (offset - begin >= pieceBytes) {
            out.pieces.push_back({begin, offset, frames});
            begin = offset;
            frames = 0;
        }
    }
    if (offset > begin) {
        out.pieces.push_back({begin, offset, frames});
    }
    out.end = offset;
    return out;
}

constexpr qsizetype kWalkAhead = 4096;

Layout layOut(QByteArrayView data, qsizetype pieceBytes) {
    qsizetype fetched = 0;
    return layOutWith(data.size(), pieceBytes, [&](qint64 offset) -> std::optional<quint32> {
        // Each length says where the next one is, so the walk waits on memory at every frame
        // unless the lines ahead are already on their way. The file was just read in by
        // another thread and may be in no cache of this one.
        for (const qsizetype ahead = std::min<qsizetype>(offset + kWalkAhead, data.size());
             fetched < ahead; fetched += 64) {
            __builtin_prefetch(data.data() + fetched);
        }
        return Frame::storedLength(data, offset);
    });
}

// The same walk over a file, reading a small window around each length field: the frames of
// a large file are long, so this reads a sliver of it.
Layout layOutFile(const ReadAt& read, qint64 size, qint64 pieceBytes) {
    constexpr qsizetype kWindow = 16 << 10;
    const std::unique_ptr<char[]> window(new char[kWindow]);
    qint64 windowAt = 0;
    qsizetype windowHas = 0;
    return layOutWith(size, pieceBytes, [&](qint64 offset) -> std::optional<quint32> {
        if (offset + 4 > windowAt + windowHas) {
            windowAt = offset;
            windowHas = 0;
            const auto want = static_cast<qsizetype>(std::min<qint64>(kWindow, size - offset));
            while (windowHas < 4) {
                const qsizetype n =
                    read(window.get() + windowHas, want - windowHas, offset + windowHas);
                if (n <= 0) {
                    return std::nullopt;
                }
                windowHas += n;
            }
        }
        return Frame::storedLength(QByteArrayView(window.get(), windowHas), offset - windowAt);
    });
}

// What one piece of the file says, written from the start of its own stretch of the table's
// array in file order, up to its first frame that is not accepted. Undecodable frames take no
// entry, so a piece may leave the end of its stretch unused.
struct alignas(64) Piece {
    qsizetype written = 0;
    std::optional<quint32> maxKey;
    std::optional<qint64> notAcceptedAt;
    std::exception_ptr error;
    std::vector<FrameAt> frames; // when they are listed
    std::vector<UndecodableFrame> undecodable;

    bool stopped() const { return notAcceptedAt || error; }
};

// Turns accepted frames into changes of the table, as every piece does.
class FrameDecoder final {
public:
    FrameDecoder(const CodecRegistry& codecs, int expectedTypeId, bool leaveLargeTextsInFile,
                 bool bytesAreReused)
        : m_codecs(codecs)
        , m_expected(codecs.find(expectedTypeId))
        , m_expectedTypeId(expectedTypeId)
        , m_expectedValueType(expectedTypeId + kRecordTypeOffset) {
        m_pool.setLeavesLargeTextsInFile(leaveLargeTextsInFile);
        m_pool.setKeepsOwnKeys(bytesAreReused);
    }

    enum class Outcome { Value, Deletion, Undecodable };

    // Sets `change` from the accepted frame `bytes` found at byte `offset` of the file, or,
    // when the frame cannot be decoded, adds it to `undecodable` and leaves `change` alone.
    Outcome decode(QByteArrayView bytes, qint64 offset, RecordTable::Entry& change,
                   std::optional<quint32>& maxKey, std::vector<UndecodableFrame>& undecodable) {
        std::optional<quint32> key;
        try {
            const Frame::Decoded frame = Frame::decode(bytes);
            key = frame.key;
            if (frame.isDeletion) {
                change.key = frame.key;
                return Outcome::Deletion;
            }
            // The key counts even when the record cannot be read: it may be known elsewhere
            // by that key, so it is never handed to another record.
            maxKey = std::max(maxKey.value_or(0), frame.key);
            std::shared_ptr<StoredObject> record;
            if (m_expected != nullptr && frame.valueType == m_expectedValueType) {
                record = m_expected->readCanonical(frame.record, m_pool);
            }
            if (!record) {
                const ValueFrame v =
                    decodeValue(frame.key, frame.valueType, frame.record, m_codecs);
                if (v.codec->typeId() != m_expectedTypeId) {
                    throw StoreError(
                        StoreError::Kind::Corrupt,
                        QStringLiteral("A record of type id %1 where type id %2 belongs.")
                            .arg(v.codec->typeId())
                            .arg(m_expectedTypeId));
                }
                record = v.codec->readChecked(v.fields, m_pool);
            }
            change.key = frame.key;
            change.record = std::move(record);
            return Outcome::Value;
        } catch (const StoreError& e) {
            if (e.kind() != StoreError::Kind::Corrupt) {
                throw;
            }
            undecodable.push_back({offset, bytes.size(), key, e.message()});
            return Outcome::Undecodable;
        }
    }

private:
    const CodecRegistry& m_codecs;
    const RecordCodec* const m_expected;
    const int m_expectedTypeId;
    const int m_expectedValueType;
    TextPool m_pool;
};

// Counts in locals and writes the piece once: pieces decoded on other threads sit next to it.
void decodePiece(const Layout::Span& span, Piece& piece, RecordTable::Entry* out,
                 QByteArrayView data, const CodecRegistry& codecs, int expectedTypeId,
                 const Adopt& adopt, bool leaveLargeTextsInFile) {
    FrameDecoder decoder(codecs, expectedTypeId, leaveLargeTextsInFile, false);
    qsizetype offset = span.begin;
    qsizetype written = 0;
    std::optional<quint32> maxKey;
    try {
        while (offset < span.end) {
            const std::optional<qsizetype> length = Frame::acceptedLength(data, offset);
            if (!length) {
                piece.notAcceptedAt = offset;
                break;
            }
            if (decoder.decode(data.sliced(offset, *length), offset, out[written], maxKey,
                               piece.undecodable) != FrameDecoder::Outcome::Undecodable) {
                ++written;
            }
            offset += *length;
        }
    } catch (...) {
        piece.error = std::current_exception();
    }
    if (adopt) {
        adopt(out, written);
    }
    piece.written = written;
    piece.maxKey = maxKey;
}

// The table and counters that the decoded pieces of a file of `size` bytes add up to.
Loaded settle(const Layout& layout, std::vector<Piece>& pieces,
              const std::vector<qsizetype>& firstChange, RecordTable::Entries changes,
              qint64 size) {
    // The changes that count are those of the pieces up to the first that stopped, each
    // piece's moved up to close the gaps its undecodable frames left in the ones before.
    Loaded out;
    out.validLength = layout.end;
    qsizetype counted = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        Piece& piece = pieces[i];
        if (piece.maxKey) {
            out.maxKey = std::max(out.maxKey.value_or(0), *piece.maxKey);
        }
        if (piece.error) {
            std::rethrow_exception(piece.error);
        }
        if (out.frames.empty()) {
            out.frames = std::move(piece.frames);
        } else {
            out.frames.insert(out.frames.end(), piece.frames.begin(), piece.frames.end());
        }
        out.undecodable.insert(out.undecodable.end(),
                               std::make_move_iterator(piece.undecodable.begin()),
                               std::make_move_iterator(piece.undecodable.end()));
        const auto from = changes.begin() + firstChange[i];
        if (firstChange[i] != counted) {
            std::move(from, from + piece.written, changes.begin() + counted);
        }
        counted += piece.written;
        if (piece.notAcceptedAt) {
            out.validLength = *piece.notAcceptedAt;
            break;
        }
    }
    changes.resize(static_cast<size_t>(counted));
    out.records = RecordTable::replay(std::move(changes), out.deletedEntries);
    out.damaged = out.validLength < size;
    return out;
}

// A buffer of one reading thread, a few megabytes while a file is read. Taken from the
// system and given back whole: the allocator would keep it for the life of the process.
class ReadBuffer final {
public:
    ReadBuffer() = default;
    ~ReadBuffer() { release(m_bytes, m_capacity); }
    Q_DISABLE_COPY_MOVE(ReadBuffer)

    char* bytes() const { return m_bytes; }
    qsizetype capacity() const { return m_capacity; }

    // At least `capacity` bytes, the first `keep` of them as they were.
    void grow(qsizetype capacity, qsizetype keep) {
        char* grown = SystemPages::take(static_cast<size_t>(capacity));
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        if (keep > 0) {
            std::memcpy(grown, m_bytes, static_cast<size_t>(keep));
        }
        release(m_bytes, m_capacity);
        m_bytes = grown;
        m_capacity = capacity;
    }

private:
    static void release(char* bytes, qsizetype capacity) {
        if (bytes != nullptr) {
            SystemPages::release(bytes, static_cast<size_t>(capacity));
        }
    }

    char* m_bytes = nullptr;
    qsizetype m_capacity = 0;
};

// The buffers of the threads reading one file: a piece takes one and leaves it for the next,
// so a thread fills the same memory again instead of new pages for every piece.
class BufferShelf final {
public:
    std::unique_ptr<ReadBuffer> take() {
        std::lock_guard lock(m_mutex);
        if (m_free.empty()) {
            return std::make_unique<ReadBuffer>();
        }
        std::unique_ptr<ReadBuffer> buffer = std::move(m_free.back());
        m_free.pop_back();
        return buffer;
    }
    void put(std::unique_ptr<ReadBuffer> buffer) {
        std::lock_guard lock(m_mutex);
        m_free.push_back(std::move(buffer));
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<ReadBuffer>> m_free;
};

// The frames of one piece of a file, read through a buffer that holds the frame at hand and
// what the last read brought beyond it. Each read's bytes go into the running checksum of the
// frame they belong to while they are still in the cache.
class FrameStream final {
public:
    FrameStream(const ReadAt& read, qint64 size, const Layout::Span& span, const FileReading& how,
                ReadBuffer& buffer)
        : m_read(read)
        , m_size(size)
        , m_end(span.end)
        , m_step(std::max<qsizetype>(how.readBytes, 1))
        , m_heldLimit(how.heldFrameLimit)
        , m_buffer(buffer)
        , m_bufferAt(span.begin)
        , m_at(span.begin)
        , m_checkedTo(span.begin)
        , m_checkEnd(span.begin) {}

    qint64 offset() const { return m_at; }

    // The frame at offset() when it is accepted, and offset() moves past it; none when it is
    // not. The bytes stay valid until the next call.
    std::optional<QByteArrayView> next() {
        m_large = QByteArray();
        const qint64 left = m_size - m_at;
        if (left < 4 || !fill(m_at + 4)) {
            return std::nullopt;
        }
        const qint64 length = qFromLittleEndian<quint32>(at(m_at));
        if (length < Frame::kMinLength || length > left) {
            return std::nullopt;
        }
        if (length > m_heldLimit) {
            return nextLarge(length);
        }
        m_crc = 0;
        m_checkedTo = m_at;
        m_checkEnd = m_at + length - 4;
        check();
        if (!fill(m_at + length)) {
            return std::nullopt;
        }
        const QByteArrayView frame(at(m_at), length);
        if (qFromLittleEndian<quint32>(frame.data() + length - 4) != m_crc) {
            return std::nullopt;
        }
        m_at += length;
        return frame;
    }

private:
    const char* at(qint64 offset) const { return m_buffer.bytes() + (offset - m_bufferAt); }

    // Adds what the buffer holds of the current frame's checked bytes to its checksum.
    void check() {
        const qint64 to = std::min(m_bufferAt + m_has, m_checkEnd);
        if (to > m_checkedTo) {
            m_crc = Frame::crc32(m_crc, QByteArrayView(at(m_checkedTo), to - m_checkedTo));
            m_checkedTo = to;
        }
    }

    // Makes the bytes from offset() up to `upTo` present; false when the piece or the file
    // ends before.
    bool fill(qint64 upTo) {
        if (upTo > m_end) {
            return false;
        }
        if (upTo - m_bufferAt > m_buffer.capacity()) {
            // The frame at hand moves to the buffer's start with what of it is there already.
            const auto kept = static_cast<qsizetype>(m_bufferAt + m_has - m_at);
            if (kept > 0) {
                std::memmove(m_buffer.bytes(), at(m_at), static_cast<size_t>(kept));
            }
            m_bufferAt = m_at;
            m_has = kept;
            const auto needed = static_cast<qsizetype>(upTo - m_at);
            if (needed > m_buffer.capacity()) {
                m_buffer.grow(std::max({needed + m_step, 2 * m_buffer.capacity(), 4 * m_step}),
                              kept);
            }
        }
        while (m_bufferAt + m_has < upTo) {
            const qint64 from = m_bufferAt + m_has;
            const auto count = static_cast<qsizetype>(
                std::min<qint64>({m_step, m_buffer.capacity() - m_has, m_end - from}));
            const qsizetype n = m_read(m_buffer.bytes() + m_has, count, from);
            if (n <= 0) {
                return false;
            }
            m_has += n;
            check();
        }
        return true;
    }

    // A frame above the held limit: checked as it streams through the buffer, then read
    // whole once the checksum says it is a frame indeed.
    std::optional<QByteArrayView> nextLarge(qint64 length) {
        const qint64 end = m_at + length;
        if (end > m_end) {
            return std::nullopt;
        }
        const qint64 checkEnd = end - 4;
        char stored[4] = {};
        quint32 crc = 0;
        std::unique_ptr<char[]> part(new char[static_cast<size_t>(m_step)]);
        for (qint64 from = m_at; from < end;) {
            const auto count = static_cast<qsizetype>(std::min<qint64>(m_step, end - from));
            const qsizetype n = m_read(part.get(), count, from);
            if (n <= 0) {
                return std::nullopt;
            }
            const auto checked = static_cast<qsizetype>(std::clamp<qint64>(checkEnd - from, 0, n));
            crc = Frame::crc32(crc, QByteArrayView(part.get(), checked));
            for (qsizetype i = checked; i < n; ++i) {
                stored[from + i - checkEnd] = part[static_cast<size_t>(i)];
            }
            from += n;
        }
        if (qFromLittleEndian<quint32>(stored) != crc) {
            return std::nullopt;
        }
        m_large = QByteArray(length, Qt::Uninitialized);
        for (qint64 got = 0; got < length;) {
            const qsizetype n = m_read(m_large.data() + got, length - got, m_at + got);
            if (n <= 0) {
                return std::nullopt;
            }
            got += n;
        }
        // Checked again as held: these are the bytes that get decoded.
        if (Frame::acceptedLength(m_large, 0) != length) {
            return std::nullopt;
        }
        m_at = end;
        m_bufferAt = end;
        m_has = 0;
        return QByteArrayView(m_large);
    }

    const ReadAt& m_read;
    const qint64 m_size;
    const qint64 m_end;
    const qsizetype m_step;
    const qint64 m_heldLimit;
    ReadBuffer& m_buffer;
    qint64 m_bufferAt; // the file offset of the buffer's first byte
    qsizetype m_has = 0;
    qint64 m_at; // the frame at hand; m_bufferAt <= m_at <= m_bufferAt + m_has
    quint32 m_crc = 0;
    qint64 m_checkedTo; // the frame's checksum covers the bytes up to here
    qint64 m_checkEnd;  // where its checksum ends
    QByteArray m_large;
};

void decodeFilePiece(const Layout::Span& span, Piece& piece, RecordTable::Entry* out,
                     const ReadAt& read, qint64 size, const CodecRegistry& codecs,
                     int expectedTypeId, const Adopt& adopt, const FileReading& how,
                     BufferShelf& shelf) {
    FrameDecoder decoder(codecs, expectedTypeId, how.leaveLargeTextsInFile, true);
    std::unique_ptr<ReadBuffer> buffer = shelf.take();
    qsizetype written = 0;
    std::optional<quint32> maxKey;
    std::vector<FrameAt> frames;
    try {
        FrameStream stream(read, size, span, how, *buffer);
        while (stream.offset() < span.end) {
            const qint64 offset = stream.offset();
            const std::optional<QByteArrayView> frame = stream.next();
            if (!frame) {
                piece.notAcceptedAt = offset;
                break;
            }
            const FrameDecoder::Outcome outcome =
                decoder.decode(*frame, offset, out[written], maxKey, piece.undecodable);
            if (outcome == FrameDecoder::Outcome::Undecodable) {
                continue; // nothing of it is held: whoever sets it aside reads it from the file
            }
            if (how.listFrames) {
                frames.push_back({out[written].key, outcome == FrameDecoder::Outcome::Deletion,
                                  offset, frame->size()});
            }
            ++written;
        }
    } catch (...) {
        piece.error = std::current_exception();
    }
    shelf.put(std::move(buffer));
    if (adopt) {
        adopt(out, written);
    }
    piece.written = written;
    piece.maxKey = maxKey;
    piece.frames = std::move(frames);
}

// Where each piece's changes start in the one array of them, and how many there are.
std::vector<qsizetype> firstChanges(const Layout& layout, qsizetype& frames) {
    std::vector<qsizetype> first(layout.pieces.size());
    frames = 0;
    for (size_t i = 0; i < layout.pieces.size(); ++i) {
        first[i] = frames;
        frames += layout.pieces[i].frames;
    }
    return first;
}

} // namespace

Loaded load(QByteArrayView data, const CodecRegistry& codecs, int expectedTypeId,
            const Adopt& adopt, qsizetype pieceBytes, bool leaveLargeTextsInFile) {
    const Layout layout = layOut(data, std::max<qsizetype>(pieceBytes, 1));
    qsizetype frames = 0;
    const std::vector<qsizetype> firstChange = firstChanges(layout, frames);
    RecordTable::Entries changes(static_cast<size_t>(frames));
    std::vector<Piece> pieces(layout.pieces.size());
    runPieces(static_cast<qsizetype>(pieces.size()), [&](qsizetype i) {
        const auto at = static_cast<size_t>(i);
        decodePiece(layout.pieces[at], pieces[at], changes.data() + firstChange[at], data, codecs,
                    expectedTypeId, adopt, leaveLargeTextsInFile);
        return !pieces[at].stopped();
    });
    return settle(layout, pieces, firstChange, std::move(changes), data.size());
}

Loaded loadFile(const ReadAt& read, qint64 size, const CodecRegistry& codecs, int expectedTypeId,
                const Adopt& adopt, const FileReading& how) {
    const Layout layout = layOutFile(read, size, std::max<qint64>(how.pieceBytes, 1));
    qsizetype frames = 0;
    const std::vector<qsizetype> firstChange = firstChanges(layout, frames);
    RecordTable::Entries changes(static_cast<size_t>(frames));
    std::vector<Piece> pieces(layout.pieces.size());
    BufferShelf shelf;
    runPieces(static_cast<qsizetype>(pieces.size()), [&](qsizetype i) {
        const auto at = static_cast<size_t>(i);
        decodeFilePiece(layout.pieces[at], pieces[at], changes.data() + firstChange[at], read, size,
                        codecs, expectedTypeId, adopt, how, shelf);
        return !pieces[at].stopped();
    });
    return settle(layout, pieces, firstChange, std::move(changes), size);
}

} // namespace lumetra::BoxReader
