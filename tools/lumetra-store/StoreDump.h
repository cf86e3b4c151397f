#pragma once

#include "data/database/BoxReader.h"
#include "data/database/CodecRegistry.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

class QIODevice;

namespace lumetra {

// Prints the live records of one box file as JSON lines. It reads the frames exactly as
// opening the box does, but never locks, repairs or otherwise touches the file, so it is safe
// to run next to a live agent and on a file that is evidence of a problem.
class StoreDump final {
public:
    struct Summary {
        qsizetype liveRecords = 0;
        qint64 deletedEntries = 0;
        qsizetype fileBytes = 0;
        std::optional<qsizetype> damagedFrom; // where the first frame that is not accepted starts
    };

    explicit StoreDump(const CodecRegistry& codecs);
    Q_DISABLE_COPY_MOVE(StoreDump)

    // One line per live record to `out`, in ascending key order. Throws StoreError when an
    // accepted frame cannot be decoded; nothing is written then.
    Summary dump(QByteArrayView data, QIODevice& out) const;

    // Exit statuses, so that a script can tell a whole file from a damaged one.
    static constexpr int kExitWhole = 0;
    static constexpr int kExitFailed = 1;
    static constexpr int kExitUsage = 2;
    static constexpr int kExitDamaged = 3;

    // The whole command on one file: the records on `out`, the summary or the reason it
    // failed on `err`. Returns the exit status: whole, failed or damaged.
    int dumpFile(const QString& path, QIODevice& out, QIODevice& err) const;

    // What the tool prints for wrong usage, its exit statuses included.
    static QByteArray usageText();

    static QByteArray summaryLine(const Summary& summary);
    // Appends the record's JSON line, newline included.
    static void appendRecordLine(QByteArray& out, const BoxReader::ValueFrame& value);

private:
    const CodecRegistry& m_codecs;
};

} // namespace lumetra
