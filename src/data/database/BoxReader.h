#pragma once

#include "CodecRegistry.h"
#include "FieldValue.h"
#include "RecordTable.h"

#include <QByteArrayView>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumetra {

// Reads the frames of a box file from memory. Shared by opening a box, the support tool and
// the fuzz targets, so all three accept and reject exactly the same bytes.
namespace BoxReader {

struct ValueFrame {
    quint32 key;
    const RecordCodec* codec;
    DecodedFields fields; // already checked against the codec's schema
    qsizetype offset;
    qsizetype length;
};

// An accepted frame (checksum right) whose key or value cannot be decoded.
struct UndecodableFrame {
    qint64 offset = 0;
    qint64 length = 0;
    std::optional<quint32> key; // none when the key itself cannot be read
    QString reason;
};

struct Visitor {
    std::function<void(const ValueFrame&)> onValue;
    std::function<void(quint32 key)> onDeletion;
    // When set, an undecodable frame is handed here and the scan goes on past it.
    std::function<void(const UndecodableFrame&)> onUndecodable;
};

// Visits every accepted frame in file order and returns where the accepted frames end
// (data.size() when nothing is damaged). Without onUndecodable, an accepted frame whose value
// cannot be decoded throws StoreError(Corrupt) with the frame's offset in the message.
qsizetype scan(QByteArrayView data, const CodecRegistry& codecs, const Visitor& visitor);

// Decodes one record value (type byte + record) as a frame carries it.
ValueFrame decodeValue(quint32 key, quint8 valueType, QByteArrayView record,
                       const CodecRegistry& codecs);

// Where an accepted frame is in the file.
struct FrameAt {
    quint32 key = 0;
    bool isDeletion = false;
    qint64 offset = 0;
    qint64 length = 0;
};

struct Loaded {
    RecordTable records;           // settled
    std::optional<quint32> maxKey; // highest key of any value frame read, undecodable ones too
    qint64 deletedEntries = 0;
    qsizetype validLength = 0;
    bool damaged = false;
    std::vector<FrameAt> frames; // every decoded frame in file order, when asked for
    // Accepted frames left out because they cannot be decoded, or hold another kind of
    // record, in file order; the records before and after them are read as if they were not
    // there. Not in `frames`.
    std::vector<UndecodableFrame> undecodable;
};

// Called with each piece's entries in file order (a null record is a deletion), on the thread
// that decoded them, before any of them can be dropped; pieces of one file call it at once.
using Adopt = std::function<void(RecordTable::Entry* entries, qsizetype count)>;

// A large file is cut at frame boundaries into pieces of about this many bytes, decoded on
// idle threads of the global pool alongside the caller and then applied in file order.
inline constexpr qsizetype kDefaultPieceBytes = 256 << 10;

// Builds the live records of a box; a record of another type id than expectedTypeId is
// undecodable there. Accepts, rejects and leaves out exactly what scan() with onUndecodable
// does, whatever the piece size. With `leaveLargeTextsInFile`, the records' large texts stay in
// the data (see RecordCodec::leavesLargeTextsInFile).
Loaded load(QByteArrayView data, const CodecRegistry& codecs, int expectedTypeId,
            const Adopt& adopt = {}, qsizetype pieceBytes = kDefaultPieceBytes,
            bool leaveLargeTextsInFile = false);

// Reads up to `count` bytes of a file at `offset` into `into` and says how many it read, 0 only
// at the file's end. Fails with StoreError(Io). Called from several threads at once.
using ReadAt = std::function<qsizetype(char* into, qsizetype count, qint64 offset)>;

struct FileReading {
    bool leaveLargeTextsInFile = false; // as for load()
    bool listFrames = false;            // fills Loaded::frames
    // The file is cut at frame boundaries into pieces of about this many bytes, read and
    // decoded side by side as load() does with its pieces.
    qint64 pieceBytes = 32 << 20;
    // How much one read takes: each part is checked while it is still in the cache.
    qsizetype readBytes = 256 << 10;
    // A longer frame is checked as it streams past and held only once its checksum is right,
    // so a damaged length field never makes the reader take that much memory.
    qint64 heldFrameLimit = 64 << 20;
};

// What load() builds from the first `size` bytes of a file, read through one buffer per thread
// that holds a frame or so at a time instead of the whole file. Accepts and rejects exactly
// what load() does; a file that ends early (cut by someone else meanwhile) ends where it ends.
Loaded loadFile(const ReadAt& read, qint64 size, const CodecRegistry& codecs, int expectedTypeId,
                const Adopt& adopt = {}, const FileReading& how = {});

} // namespace BoxReader

} // namespace lumetra
