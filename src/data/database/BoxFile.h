#pragma once

#include "BoxReader.h"
#include "FileCalls.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

namespace lumetra {

struct BoxFileOptions {
    FileCalls* calls = nullptr; // the real calls when none
    qint64 nowMs = 0;           // names the file that keeps a damaged tail
};

// The files of one box: data file, lock file and compaction file. Not thread-safe; a box
// uses it from one worker thread at a time, so no disk wait ever lands on the event loop.
class BoxFile final {
public:
    ~BoxFile();
    Q_DISABLE_COPY_MOVE(BoxFile)

    using Options = BoxFileOptions;

    // How many files with damaged tails are kept beside one box; older ones are removed.
    static constexpr size_t kKeptDamagedTails = 5;
    // The same for files of undecodable frames.
    static constexpr size_t kKeptUndecodableFiles = 5;

    // Locks the box, restores or creates its data file and reads it. A damaged tail is first
    // copied to a file of its own beside the box, then cut off. Accepted frames that cannot be
    // decoded are left out of `loaded`, copied to a file of their own beside the box, and
    // then compacted out of the data file.
    static std::unique_ptr<BoxFile> open(const QString& directory, const QString& name,
                                         const CodecRegistry& codecs, int typeId,
                                         BoxReader::Loaded& loaded,
                                         const BoxReader::Adopt& adopt = {},
                                         const Options& options = {});

    // Appends the frames and flushes them to stable storage. On failure the file is cut
    // back to where it was, so a later write never lands behind a torn frame.
    void append(const QByteArray& frames);
    // Copies the live frames into a fresh file that then takes the data file's place. Which
    // frames are live is read from the file itself: compaction is rare, and a box holds no
    // index of its frames in the meantime.
    void compact();
    // Field `field` (a text) of the key's current frame, for a box whose records leave large
    // texts in the file; the frame's checksum is checked again first.
    QByteArray heldText(quint32 key, int field) const;
    // Closes the data file, releases the lock and deletes the lock file.
    void close();

    qint64 size() const { return m_size; }
    QString dataPath() const { return m_dataPath; }

    static QString dataFileName(const QString& name);
    static QString lockFileName(const QString& name);
    static QString compactionFileName(const QString& name);
    // The damaged tails of a box are kept as this prefix followed by the epoch milliseconds.
    static QString damagedFilePrefix(const QString& name);
    // The same for the undecodable frames found at one open, one after another as they were.
    static QString undecodableFilePrefix(const QString& name);

private:
    BoxFile() = default;

    void lock(const QString& name);
    // Reads the file through a small buffer per thread instead of holding it: for a box whose
    // records leave large texts in it (and any file too large to copy in).
    void readStreamed(const QString& name, qint64 size, const CodecRegistry& codecs, int typeId,
                      BoxReader::Loaded& loaded, const BoxReader::Adopt& adopt, qint64 nowMs);
    // Fills an open side file (for a tail: from byte `from`) and says how many bytes it wrote.
    using TailWriter = std::function<qint64(int fd, const QString& path)>;
    // Keeps the tail in a file of its own beside the box; a failure is only logged.
    void keepDamagedTail(const QString& name, qint64 from, qint64 nowMs,
                         const TailWriter& writeTail);
    // A new private file `<prefix><epoch ms>` beside the box, filled by `write` and flushed;
    // only the newest `kept` of the prefix stay. Fails (StoreError Io) naming `what`.
    struct SideFile {
        QString path;
        qint64 bytes = 0;
    };
    SideFile writeSideFile(const QString& prefix, const QString& what, size_t kept, qint64 nowMs,
                           const TailWriter& write);
    // Copies the undecodable frames out and compacts the data file without them; failures are
    // only logged, and a frame that could not be copied stays in the data file.
    void setAsideUndecodable(const QString& name, BoxReader::Loaded& loaded, qint64 nowMs);
    // Copies `length` bytes of the data file from byte `offset` to byte `at` of `out`.
    void copyOut(qint64 offset, qint64 length, int out, qint64 at, const QString& outPath) const;
    // Notes where each key's current frame is among the frames of `data`, which start at byte
    // `at` of the file.
    void indexFrames(QByteArrayView data, qint64 at);

    FileCalls* m_calls = nullptr;

    QString m_directory;
    QString m_dataPath;
    QString m_lockPath;
    QString m_compactionPath;
    int m_fd = -1;
    int m_lockFd = -1;
    qint64 m_size = 0;
    bool m_broken = false; // a failed write could not be undone on disk
    // Undecodable frames still in the data file, by offset: true for one whose only copy is
    // there, which compaction carries along; the others it drops.
    std::map<qint64, bool> m_undecodable;

    // Where each key's current frame is, kept only when records leave texts in the file: a
    // few bytes a record, where the texts would be megabytes.
    struct Span {
        qint64 offset;
        qint64 length;
    };
    bool m_indexed = false;
    std::unordered_map<quint32, Span> m_frames;
};

} // namespace lumetra
