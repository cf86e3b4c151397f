#include "BoxReader.h"

#include "BinaryReader.h"
#include "Frame.h"
#include "ParallelPieces.h"
#include "StoreError.h"
#include "TextPool.h"
#include "ValueCodec.h"

#include <algorithm>
#include <exception>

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
        try {
            const Frame::Decoded frame = Frame::decode(bytes);
            if (frame.isDeletion) {
                visitor.onDeletion(frame.key);
            } else {
                ValueFrame v = decodeValue(frame.key, frame.valueType, frame.record, codecs);
                v.offset = offset;
                v.length = *length;
                visitor.onValue(v);
            }
        } catch (const StoreError& e) {
            throw StoreError(e.kind(),
                             QStringLiteral("Frame at byte %1: %2").arg(offset).arg(e.message()));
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
        qsizetype begin;
        qsizetype end;
        qsizetype frames;
    };
    std::vector<Span> pieces;
    qsizetype end = 0;
};

constexpr qsizetype kWalkAhead = 4096;

Layout layOut(QByteArrayView data, qsizetype pieceBytes) {
    Layout out;
    qsizetype begin = 0;
    qsizetype frames = 0;
    qsizetype offset = 0;
    qsizetype fetched = 0;
    while (data.size() - offset >= 4) {
        // Each length says where the next one is, so the walk waits on memory at every frame
        // unless the lines ahead are already on their way. The file was just read in by
        // another thread and may be in no cache of this one.
        for (const qsizetype ahead = std::min(offset + kWalkAhead, data.size()); fetched < ahead;
             fetched += 64) {
            __builtin_prefetch(data.data() + fetched);
        }
        const quint32 length = Frame::storedLength(data, offset);
        if (length < Frame::kMinLength || length > data.size() - offset) {
            break;
        }
        ++frames;
        offset += length;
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

// What one piece of the file says, written into its own stretch of the table's array in
// file order, up to its first frame that is not accepted or cannot be decoded.
struct alignas(64) Piece {
    qsizetype written = 0;
    std::optional<quint32> maxKey;
    std::optional<qsizetype> notAcceptedAt;
    std::exception_ptr error;

    bool stopped() const { return notAcceptedAt || error; }
};

// Counts in locals and writes the piece once: pieces decoded on other threads sit next to it.
void decodePiece(const Layout::Span& span, Piece& piece, RecordTable::Entry* out,
                 QByteArrayView data, const CodecRegistry& codecs, int expectedTypeId,
                 const Adopt& adopt, bool leaveLargeTextsInFile) {
    TextPool pool;
    pool.setLeavesLargeTextsInFile(leaveLargeTextsInFile);
    const RecordCodec* const expected = codecs.find(expectedTypeId);
    const int expectedValueType = expectedTypeId + kRecordTypeOffset;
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
            RecordTable::Entry& change = out[written];
            try {
                const Frame::Decoded frame = Frame::decode(data.sliced(offset, *length));
                change.key = frame.key;
                if (!frame.isDeletion) {
                    if (expected != nullptr && frame.valueType == expectedValueType) {
                        change.record = expected->readCanonical(frame.record, pool);
                    }
                    if (!change.record) {
                        const ValueFrame v =
                            decodeValue(frame.key, frame.valueType, frame.record, codecs);
                        if (v.codec->typeId() != expectedTypeId) {
                            throw StoreError(
                                StoreError::Kind::Corrupt,
                                QStringLiteral("A record of type id %1 where type id %2 belongs.")
                                    .arg(v.codec->typeId())
                                    .arg(expectedTypeId));
                        }
                        change.record = v.codec->readChecked(v.fields, pool);
                    }
                    maxKey = std::max(maxKey.value_or(0), frame.key);
                }
            } catch (const StoreError& e) {
                throw StoreError(
                    e.kind(), QStringLiteral("Frame at byte %1: %2").arg(offset).arg(e.message()));
            }
            ++written;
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

} // namespace

Loaded load(QByteArrayView data, const CodecRegistry& codecs, int expectedTypeId,
            const Adopt& adopt, qsizetype pieceBytes, bool leaveLargeTextsInFile) {
    const Layout layout = layOut(data, std::max<qsizetype>(pieceBytes, 1));
    std::vector<qsizetype> firstChange(layout.pieces.size());
    qsizetype frames = 0;
    for (size_t i = 0; i < layout.pieces.size(); ++i) {
        firstChange[i] = frames;
        frames += layout.pieces[i].frames;
    }
    RecordTable::Entries changes(static_cast<size_t>(frames));
    std::vector<Piece> pieces(layout.pieces.size());
    runPieces(static_cast<qsizetype>(pieces.size()), [&](qsizetype i) {
        const auto at = static_cast<size_t>(i);
        decodePiece(layout.pieces[at], pieces[at], changes.data() + firstChange[at], data, codecs,
                    expectedTypeId, adopt, leaveLargeTextsInFile);
        return !pieces[at].stopped();
    });

    // Pieces before the first that stopped wrote every frame they hold, so the changes that
    // count are one run from the start.
    Loaded out;
    out.validLength = layout.end;
    qsizetype counted = frames;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        if (piece.maxKey) {
            out.maxKey = std::max(out.maxKey.value_or(0), *piece.maxKey);
        }
        if (piece.error) {
            std::rethrow_exception(piece.error);
        }
        if (piece.notAcceptedAt) {
            out.validLength = *piece.notAcceptedAt;
            counted = firstChange[i] + piece.written;
            break;
        }
    }
    changes.resize(static_cast<size_t>(counted));
    out.records = RecordTable::replay(std::move(changes), out.deletedEntries);
    out.damaged = out.validLength < data.size();
    return out;
}

} // namespace lumetra::BoxReader
