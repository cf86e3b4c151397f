#include "BoxFile.h"

#include "BinaryReader.h"
#include "Frame.h"
#include "ParallelPieces.h"
#include "StoreError.h"
#include "ValueCodec.h"

#include <QDebug>
#include <QDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace lumetra {

namespace {

constexpr qsizetype kCompactionBufferSize = 64000;
// A larger file is read through small buffers rather than copied in whole.
constexpr qint64 kCopyInLimit = 256 << 20;

QString errnoText(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

[[noreturn]] void fail(const QString& what, const QString& path, int err) {
    throw StoreError(StoreError::Kind::Io,
                     QStringLiteral("%1 %2: %3").arg(what, path, errnoText(err)));
}

QByteArray native(const QString& path) {
    return FileCalls::encodeName(path);
}

bool exists(FileCalls& calls, const QString& path) {
    FileStatus st;
    return calls.stat(native(path).constData(), &st) == 0;
}

void makePrivateDirectory(FileCalls& calls, const QString& directory) {
    // Parents are ordinary folders; only the store's own folder holds screenshots.
    const QByteArray dir = native(directory);
    QByteArray partial;
    const QList<QByteArray> parts = dir.split('/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            partial += '/';
        }
        partial += parts[i];
        if (partial.isEmpty() || partial == "/") {
            continue;
        }
        const bool last = i == parts.size() - 1;
        if (calls.mkdir(partial.constData(), last ? 0700 : 0755) != 0 && errno != EEXIST) {
            fail(QStringLiteral("Could not create the folder"), directory, errno);
        }
    }
    if (calls.chmod(dir.constData(), 0700) != 0) {
        fail(QStringLiteral("Could not make private the folder"), directory, errno);
    }
}

void syncDirectory(FileCalls& calls, const QString& directory) {
    const int fd =
        calls.open(native(directory).constData(),
                   FileCalls::ReadOnly | FileCalls::Directory | FileCalls::CloseOnExec, 0);
    if (fd < 0) {
        fail(QStringLiteral("Could not open the folder"), directory, errno);
    }
    const int rc = calls.fsync(fd);
    const int err = errno;
    calls.close(fd);
    if (rc != 0) {
        fail(QStringLiteral("Could not flush the folder"), directory, err);
    }
}

int openPrivate(FileCalls& calls, const QString& path, int flags) {
    const int fd = calls.open(native(path).constData(), flags | FileCalls::CloseOnExec, 0600);
    if (fd < 0) {
        fail(QStringLiteral("Could not open"), path, errno);
    }
    if (calls.fchmod(fd, 0600) != 0) {
        const int err = errno;
        calls.close(fd);
        fail(QStringLiteral("Could not make private"), path, err);
    }
    return fd;
}

void writeAll(FileCalls& calls, int fd, const char* data, qsizetype size, qint64 offset,
              const QString& path) {
    while (size > 0) {
        const qint64 n = calls.pwrite(fd, data, static_cast<size_t>(size), offset);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(QStringLiteral("Could not write"), path, errno);
        }
        data += n;
        size -= n;
        offset += n;
    }
}

void dataSync(FileCalls& calls, int fd, const QString& path) {
    if (calls.fdatasync(fd) != 0) {
        fail(QStringLiteral("Could not flush"), path, errno);
    }
}

// The first `size` bytes of a file, mapped read-only; nothing to map when that is none.
class MappedFile final {
public:
    MappedFile(FileCalls& calls, int fd, qint64 size, const QString& path)
        : m_calls(calls)
        , m_size(size) {
        if (size == 0) {
            return;
        }
        m_data = calls.map(fd, size);
        if (m_data == nullptr) {
            fail(QStringLiteral("Could not read"), path, errno);
        }
    }
    ~MappedFile() {
        if (m_data != nullptr) {
            m_calls.unmap(m_data, m_size);
        }
    }
    Q_DISABLE_COPY_MOVE(MappedFile)
    QByteArrayView view() const { return {m_data, m_data ? m_size : 0}; }

private:
    FileCalls& m_calls;
    const char* m_data = nullptr;
    qint64 m_size;
};

// The first `size` bytes of a file, read into memory. Opening walks every byte once; copying
// them in with read() costs less than taking a page fault per mapped page on first touch,
// and a large file is read in parts side by side.
QByteArray readPrefix(FileCalls& calls, int fd, qint64 size, const QString& path) {
    constexpr qint64 kPart = 1 << 20;
    QByteArray bytes(size, Qt::Uninitialized);
    std::vector<qint64> got(static_cast<size_t>((size + kPart - 1) / kPart));
    std::vector<int> errors(got.size(), 0);
    runPieces(static_cast<qsizetype>(got.size()), [&](qsizetype part) {
        const auto at = static_cast<size_t>(part);
        const qint64 begin = part * kPart;
        const qint64 length = std::min(kPart, size - begin);
        while (got[at] < length) {
            const qint64 n = calls.pread(fd, bytes.data() + begin + got[at],
                                         static_cast<size_t>(length - got[at]), begin + got[at]);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                errors[at] = n < 0 ? errno : 0;
                return false;
            }
            got[at] += n;
        }
        return true;
    });
    for (size_t part = 0; part < got.size(); ++part) {
        if (errors[part] != 0) {
            fail(QStringLiteral("Could not read"), path, errors[part]);
        }
        if (got[part] < std::min(kPart, size - qint64(part) * kPart)) {
            // Cut short by someone else meanwhile: what follows is gone.
            bytes.truncate(qsizetype(qint64(part) * kPart + got[part]));
            break;
        }
    }
    return bytes;
}

[[noreturn]] void unexpectedEof() {
    throw StoreError(StoreError::Kind::Io,
                     QStringLiteral("Could not compact box: Unexpected EOF."));
}

struct FrameSpan {
    qint64 offset;
    qint64 length;
    bool undecodable = false; // carried along as it is
};

// The frames that hold the live records, in file order, from the first `size` bytes the box
// has written, and the undecodable frames whose only copy is in the file (`undecodable`: true
// at their offsets; the others there are left out). Every other frame there was accepted at
// open or written by this box, so only lengths and keys are read again. `data` is shorter than
// `size` when something else cut the file.
std::vector<FrameSpan> liveFrames(QByteArrayView data, qint64 size,
                                  const std::map<qint64, bool>& undecodable) {
    std::vector<FrameSpan> frames;
    std::vector<bool> deletion;
    std::vector<quint64> byKey; // key << 32 | frame number: sorts into file order per key
    std::vector<quint32> live;
    qint64 offset = 0;
    while (offset < size) {
        if (data.size() - offset < 4) {
            unexpectedEof();
        }
        const quint32 length = Frame::storedLength(data, offset);
        if (length < Frame::kMinLength || offset + length > size) {
            throw StoreError(
                StoreError::Kind::Corrupt,
                QStringLiteral("Could not compact box: a frame at byte %1 changed.").arg(offset));
        }
        if (offset + length > data.size()) {
            unexpectedEof();
        }
        // Its record is not in memory, so it is no key's current frame.
        if (const auto set = undecodable.find(offset); set != undecodable.end()) {
            if (set->second) {
                live.push_back(static_cast<quint32>(frames.size()));
            }
            frames.push_back({offset, length, true});
            deletion.push_back(false);
            offset += length;
            continue;
        }
        const Frame::Decoded frame = Frame::decode(data.sliced(offset, length));
        byKey.push_back(quint64(frame.key) << 32 | quint64(frames.size()));
        frames.push_back({offset, length});
        deletion.push_back(frame.isDeletion);
        offset += length;
    }
    std::sort(byKey.begin(), byKey.end());
    for (size_t i = 0; i < byKey.size(); ++i) {
        const bool lastOfKey = i + 1 == byKey.size() || (byKey[i + 1] >> 32) != (byKey[i] >> 32);
        const auto frame = static_cast<quint32>(byKey[i]);
        if (lastOfKey && !deletion[frame]) {
            live.push_back(frame);
        }
    }
    std::sort(live.begin(), live.end());
    std::vector<FrameSpan> out;
    out.reserve(live.size());
    for (quint32 frame : live) {
        out.push_back(frames[frame]);
    }
    return out;
}
} // namespace

QString BoxFile::dataFileName(const QString& name) {
    return name + QStringLiteral(".box");
}
QString BoxFile::lockFileName(const QString& name) {
    return name + QStringLiteral(".lock");
}
QString BoxFile::compactionFileName(const QString& name) {
    return name + QStringLiteral(".boxc");
}

BoxFile::~BoxFile() {
    if (m_fd >= 0) {
        m_calls->close(m_fd);
    }
    if (m_lockFd >= 0) {
        m_calls->close(m_lockFd);
    }
}

QString BoxFile::damagedFilePrefix(const QString& name) {
    return dataFileName(name) + QStringLiteral(".damaged-");
}

QString BoxFile::undecodableFilePrefix(const QString& name) {
    return dataFileName(name) + QStringLiteral(".undecodable-");
}

void BoxFile::lock(const QString& name) {
    FileCalls& calls = *m_calls;
    // A closing agent deletes the lock file while it still holds it. Whoever opened that file
    // just before and locks it once it is gone holds a lock nobody else can see, so the lock
    // counts only while the path still names the file that was locked.
    constexpr int kAttempts = 20;
    for (int attempt = 1;; ++attempt) {
        const int fd = openPrivate(calls, m_lockPath, FileCalls::ReadWrite | FileCalls::Create);
        if (calls.flock(fd, FileCalls::LockExclusive | FileCalls::LockNonBlocking) != 0) {
            const int err = errno;
            calls.close(fd);
            if (err == EWOULDBLOCK) {
                throw StoreError(StoreError::Kind::Locked,
                                 QStringLiteral("The box %1 is in use by another process (%2).")
                                     .arg(name, m_lockPath));
            }
            fail(QStringLiteral("Could not lock"), m_lockPath, err);
        }
        FileStatus held;
        FileStatus named;
        if (calls.fstat(fd, &held) != 0) {
            const int err = errno;
            calls.close(fd);
            fail(QStringLiteral("Could not lock"), m_lockPath, err);
        }
        const bool current = calls.stat(native(m_lockPath).constData(), &named) == 0 &&
                             named.device == held.device && named.inode == held.inode;
        if (current) {
            m_lockFd = fd;
            return;
        }
        calls.close(fd);
        if (attempt == kAttempts) {
            throw StoreError(StoreError::Kind::Locked,
                             QStringLiteral("The lock file of the box %1 keeps changing (%2).")
                                 .arg(name, m_lockPath));
        }
    }
}

void BoxFile::keepDamagedTail(const QString& name, qint64 from, qint64 nowMs,
                              const TailWriter& writeTail) {
    try {
        const SideFile kept =
            writeSideFile(damagedFilePrefix(name), QStringLiteral("the damaged tail"),
                          kKeptDamagedTails, nowMs, writeTail);
        qInfo().noquote() << QStringLiteral("[Store] Kept the damaged tail of %1 (%2 bytes from "
                                            "byte %3) in %4")
                                 .arg(name)
                                 .arg(kept.bytes)
                                 .arg(from)
                                 .arg(kept.path);
    } catch (const StoreError& e) {
        // The agent must start even on a full disk; the cut goes ahead.
        qWarning().noquote() << QStringLiteral("[Store] ") + e.message();
    }
}

BoxFile::SideFile BoxFile::writeSideFile(const QString& prefix, const QString& what, size_t kept,
                                         qint64 nowMs, const TailWriter& write) {
    FileCalls& calls = *m_calls;
    const QString failed = QStringLiteral("Could not keep %1 in").arg(what);
    SideFile side;
    int fd = -1;
    // Two repairs within one millisecond take the next free name.
    for (qint64 stamp = nowMs; fd < 0 && stamp < nowMs + 1000; ++stamp) {
        side.path = m_directory + u'/' + prefix + QString::number(stamp);
        fd = calls.open(native(side.path).constData(),
                        FileCalls::WriteOnly | FileCalls::Create | FileCalls::Exclusive |
                            FileCalls::CloseOnExec,
                        0600);
        if (fd < 0 && errno != EEXIST) {
            fail(failed, side.path, errno);
        }
    }
    if (fd < 0) {
        fail(failed, side.path, EEXIST);
    }
    try {
        if (calls.fchmod(fd, 0600) != 0) {
            fail(QStringLiteral("Could not make private"), side.path, errno);
        }
        side.bytes = write(fd, side.path);
        dataSync(calls, fd, side.path);
    } catch (const StoreError&) {
        calls.close(fd);
        calls.unlink(native(side.path).constData());
        throw;
    }
    calls.close(fd);
    syncDirectory(calls, m_directory);

    // Repeated damage must not fill the disk: only the newest few are kept.
    std::vector<std::pair<qint64, QString>> files;
    const QStringList entries = QDir(m_directory).entryList({prefix + u'*'}, QDir::Files);
    for (const QString& entry : entries) {
        bool ok = false;
        const qint64 stamp = entry.mid(prefix.size()).toLongLong(&ok);
        if (ok) {
            files.emplace_back(stamp, entry);
        }
    }
    std::sort(files.begin(), files.end());
    for (size_t i = 0; i + kept < files.size(); ++i) {
        calls.unlink(native(m_directory + u'/' + files[i].second).constData());
    }
    return side;
}

void BoxFile::copyOut(qint64 offset, qint64 length, int out, qint64 at,
                      const QString& outPath) const {
    constexpr qint64 kPart = 1 << 20;
    const std::unique_ptr<char[]> part(new char[static_cast<size_t>(std::min(kPart, length))]);
    for (qint64 copied = 0; copied < length;) {
        const qint64 n =
            m_calls->pread(m_fd, part.get(), static_cast<size_t>(std::min(kPart, length - copied)),
                           offset + copied);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            fail(QStringLiteral("Could not read"), m_dataPath, n < 0 ? errno : EIO);
        }
        writeAll(*m_calls, out, part.get(), n, at + copied, outPath);
        copied += n;
    }
}

void BoxFile::setAsideUndecodable(const QString& name, BoxReader::Loaded& loaded, qint64 nowMs) {
    const std::vector<BoxReader::UndecodableFrame>& frames = loaded.undecodable;
    QString keptIn;
    try {
        keptIn =
            writeSideFile(undecodableFilePrefix(name), QStringLiteral("the undecodable frames"),
                          kKeptUndecodableFiles, nowMs,
                          [&](int out, const QString& outPath) {
                              qint64 written = 0;
                              for (const BoxReader::UndecodableFrame& frame : frames) {
                                  copyOut(frame.offset, frame.length, out, written, outPath);
                                  written += frame.length;
                              }
                              return written;
                          })
                .path;
    } catch (const StoreError& e) {
        // The agent starts all the same; the frames stay where they are until a copy works.
        qWarning().noquote() << QStringLiteral("[Store] ") + e.message();
    }
    for (const BoxReader::UndecodableFrame& frame : frames) {
        const QString key = frame.key ? QStringLiteral("key %1").arg(*frame.key)
                                      : QStringLiteral("an unreadable key");
        if (keptIn.isEmpty()) {
            qWarning().noquote()
                << QStringLiteral("[Store] Left the undecodable frame of %1 at byte %2 of %3 in "
                                  "the box file: %4")
                       .arg(key, QString::number(frame.offset), name, frame.reason);
        } else {
            qWarning().noquote()
                << QStringLiteral(
                       "[Store] Set aside the undecodable frame of %1 at byte %2 of %3 in %4: %5")
                       .arg(key, QString::number(frame.offset), name, keptIn, frame.reason);
        }
        m_undecodable[frame.offset] = keptIn.isEmpty();
    }
    if (keptIn.isEmpty()) {
        return;
    }
    // Left in the data file, the frames would be set aside again at every start.
    loaded.deletedEntries += static_cast<qint64>(frames.size());
    try {
        compact();
        loaded.deletedEntries = 0;
    } catch (const StoreError& e) {
        // A later compaction drops them; until then each start keeps another copy.
        qWarning().noquote() << QStringLiteral("[Store] ") + e.message();
    }
}

std::unique_ptr<BoxFile> BoxFile::open(const QString& directory, const QString& name,
                                       const CodecRegistry& codecs, int typeId,
                                       BoxReader::Loaded& loaded, const BoxReader::Adopt& adopt,
                                       const Options& options) {
    std::unique_ptr<BoxFile> box(new BoxFile);
    FileCalls& calls = options.calls != nullptr ? *options.calls : FileCalls::system();
    box->m_calls = &calls;
    box->m_directory = directory;
    box->m_dataPath = directory + u'/' + dataFileName(name);
    box->m_lockPath = directory + u'/' + lockFileName(name);
    box->m_compactionPath = directory + u'/' + compactionFileName(name);

    makePrivateDirectory(calls, directory);

    // Lock before touching the data or compaction file, so a second agent never renames or
    // deletes files that the first one is using.
    box->lock(name);

    const bool hasData = exists(calls, box->m_dataPath);
    const bool hasCompaction = exists(calls, box->m_compactionPath);
    if (!hasData && hasCompaction) {
        qInfo().noquote() << "Restoring compacted file.";
        if (calls.rename(native(box->m_compactionPath).constData(),
                         native(box->m_dataPath).constData()) != 0) {
            fail(QStringLiteral("Could not restore"), box->m_compactionPath, errno);
        }
        syncDirectory(calls, directory);
    } else if (hasData && hasCompaction) {
        if (calls.unlink(native(box->m_compactionPath).constData()) != 0) {
            fail(QStringLiteral("Could not delete"), box->m_compactionPath, errno);
        }
    }

    box->m_fd = openPrivate(calls, box->m_dataPath, FileCalls::ReadWrite | FileCalls::Create);
    if (!hasData && !hasCompaction) {
        syncDirectory(calls, directory);
    }
    FileStatus st;
    if (calls.fstat(box->m_fd, &st) != 0) {
        fail(QStringLiteral("Could not read"), box->m_dataPath, errno);
    }
    {
        const RecordCodec* codec = codecs.find(typeId);
        box->m_indexed = codec != nullptr && codec->leavesLargeTextsInFile();
        if (box->m_indexed || st.size > kCopyInLimit) {
            box->readStreamed(name, st.size, codecs, typeId, loaded, adopt, options.nowMs);
        } else {
            const QByteArray bytes = readPrefix(calls, box->m_fd, st.size, box->m_dataPath);
            loaded = BoxReader::load(bytes, codecs, typeId, adopt);
            if (loaded.damaged) {
                qInfo().noquote() << "Recovering corrupted box.";
                const QByteArrayView tail = QByteArrayView(bytes).sliced(loaded.validLength);
                box->keepDamagedTail(name, loaded.validLength, options.nowMs,
                                     [&](int fd, const QString& path) {
                                         writeAll(calls, fd, tail.data(), tail.size(), 0, path);
                                         return qint64(tail.size());
                                     });
            }
        }
    }
    box->m_size = loaded.validLength;
    if (loaded.damaged) {
        if (calls.ftruncate(box->m_fd, loaded.validLength) != 0) {
            fail(QStringLiteral("Could not shorten"), box->m_dataPath, errno);
        }
        dataSync(calls, box->m_fd, box->m_dataPath);
    }
    if (!loaded.undecodable.empty()) {
        box->setAsideUndecodable(name, loaded, options.nowMs);
    }
    return box;
}

void BoxFile::readStreamed(const QString& name, qint64 size, const CodecRegistry& codecs,
                           int typeId, BoxReader::Loaded& loaded, const BoxReader::Adopt& adopt,
                           qint64 nowMs) {
    FileCalls& calls = *m_calls;
    const int fd = m_fd;
    const QString& path = m_dataPath;
    const auto readAt = [&calls, fd, &path](char* into, qsizetype count, qint64 offset) {
        for (;;) {
            const qint64 n = calls.pread(fd, into, static_cast<size_t>(count), offset);
            if (n >= 0) {
                return static_cast<qsizetype>(n);
            }
            if (errno != EINTR) {
                fail(QStringLiteral("Could not read"), path, errno);
            }
        }
    };
    BoxReader::FileReading how;
    how.leaveLargeTextsInFile = m_indexed;
    how.listFrames = m_indexed;
    loaded = BoxReader::loadFile(readAt, size, codecs, typeId, adopt, how);
    for (const BoxReader::FrameAt& frame : loaded.frames) {
        if (frame.isDeletion) {
            m_frames.erase(frame.key);
        } else {
            m_frames[frame.key] = {frame.offset, frame.length};
        }
    }
    loaded.frames = {};
    if (!loaded.damaged) {
        return;
    }
    qInfo().noquote() << "Recovering corrupted box.";
    keepDamagedTail(name, loaded.validLength, nowMs, [&](int out, const QString& outPath) {
        // Copied through a small buffer: the tail may be most of a large file.
        constexpr qsizetype kPart = 1 << 20;
        const std::unique_ptr<char[]> part(new char[kPart]);
        qint64 copied = 0;
        for (qsizetype n; (n = readAt(part.get(), kPart, loaded.validLength + copied)) > 0;) {
            writeAll(calls, out, part.get(), n, copied, outPath);
            copied += n;
        }
        return copied;
    });
}

void BoxFile::append(const QByteArray& frames) {
    if (m_fd < 0) {
        throw StoreError(StoreError::Kind::Usage, QStringLiteral("The box is closed."));
    }
    if (m_broken) {
        throw StoreError(StoreError::Kind::Io,
                         QStringLiteral("The box %1 stopped taking writes after a failed write.")
                             .arg(m_dataPath));
    }
    try {
        writeAll(*m_calls, m_fd, frames.constData(), frames.size(), m_size, m_dataPath);
        dataSync(*m_calls, m_fd, m_dataPath);
    } catch (const StoreError&) {
        if (m_calls->ftruncate(m_fd, m_size) != 0 || m_calls->fdatasync(m_fd) != 0) {
            m_broken = true;
        }
        throw;
    }
    if (m_indexed) {
        indexFrames(frames, m_size);
    }
    m_size += frames.size();
}

void BoxFile::indexFrames(QByteArrayView data, qint64 at) {
    for (qsizetype offset = 0; offset + 4 <= data.size();) {
        const quint32 length = Frame::storedLength(data, offset);
        if (length < Frame::kMinLength || length > data.size() - offset) {
            return;
        }
        const Frame::Decoded frame = Frame::decode(data.sliced(offset, length));
        if (frame.isDeletion) {
            m_frames.erase(frame.key);
        } else {
            m_frames[frame.key] = {at + offset, length};
        }
        offset += length;
    }
}

QByteArray BoxFile::heldText(quint32 key, int field) const {
    const auto it = m_frames.find(key);
    if (m_fd < 0 || it == m_frames.end()) {
        throw StoreError(StoreError::Kind::Usage,
                         QStringLiteral("No record under key %1 in %2.").arg(key).arg(m_dataPath));
    }
    const Span span = it->second;
    QByteArray bytes(span.length, Qt::Uninitialized);
    for (qint64 got = 0; got < span.length;) {
        const qint64 n = m_calls->pread(m_fd, bytes.data() + got,
                                        static_cast<size_t>(span.length - got), span.offset + got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            fail(QStringLiteral("Could not read"), m_dataPath, n < 0 ? errno : EIO);
        }
        got += n;
    }
    if (Frame::acceptedLength(bytes, 0) != span.length) {
        throw StoreError(StoreError::Kind::Corrupt,
                         QStringLiteral("The frame of key %1 at byte %2 of %3 is damaged.")
                             .arg(key)
                             .arg(span.offset)
                             .arg(m_dataPath));
    }
    const Frame::Decoded frame = Frame::decode(bytes);
    BinaryReader in(frame.record);
    const DecodedFields fields = ValueCodec::readFields(in);
    if (frame.isDeletion || !fields.has(field) || fields.at(field).type != ValueType::Text) {
        throw StoreError(
            StoreError::Kind::Corrupt,
            QStringLiteral("The frame of key %1 holds no text field %2.").arg(key).arg(field));
    }
    return fields.at(field).text.toByteArray();
}

void BoxFile::compact() {
    if (m_fd < 0 || m_broken) {
        return;
    }
    FileCalls& calls = *m_calls;
    FileStatus st;
    if (calls.fstat(m_fd, &st) != 0) {
        fail(QStringLiteral("Could not read"), m_dataPath, errno);
    }
    std::optional<MappedFile> mapped;
    mapped.emplace(calls, m_fd, std::min<qint64>(st.size, m_size), m_dataPath);
    const QByteArrayView data = mapped->view();
    const std::vector<FrameSpan> live = liveFrames(data, m_size, m_undecodable);

    const int out = openPrivate(calls, m_compactionPath,
                                FileCalls::WriteOnly | FileCalls::Create | FileCalls::Truncate);
    qint64 written = 0;
    try {
        QByteArray buffer;
        buffer.reserve(kCompactionBufferSize * 2);
        const auto flush = [&] {
            writeAll(calls, out, buffer.constData(), buffer.size(), written, m_compactionPath);
            written += buffer.size();
            buffer.clear();
        };
        for (const FrameSpan& frame : live) {
            buffer.append(data.sliced(frame.offset, frame.length));
            if (buffer.size() >= kCompactionBufferSize) {
                flush();
            }
        }
        flush();
        dataSync(calls, out, m_compactionPath);
    } catch (const StoreError&) {
        calls.close(out);
        calls.unlink(native(m_compactionPath).constData());
        throw;
    }
    calls.close(out);
    // The records follow their frames: each live frame's new place, in the order copied.
    std::unordered_map<quint32, Span> moved;
    std::map<qint64, bool> carried;
    qint64 at = 0;
    for (const FrameSpan& frame : live) {
        if (frame.undecodable) {
            carried.emplace(at, true);
        } else if (m_indexed) {
            moved[Frame::decode(data.sliced(frame.offset, frame.length)).key] = {at, frame.length};
        }
        at += frame.length;
    }
    // Windows will not replace a file while a view of it is mapped.
    mapped.reset();
    if (calls.rename(native(m_compactionPath).constData(), native(m_dataPath).constData()) != 0) {
        const int err = errno;
        calls.unlink(native(m_compactionPath).constData());
        fail(QStringLiteral("Could not replace"), m_dataPath, err);
    }
    // From here the new file is the data file, whatever happens to the folder flush.
    const int fresh = calls.open(native(m_dataPath).constData(),
                                 FileCalls::ReadWrite | FileCalls::CloseOnExec, 0);
    if (fresh < 0) {
        m_broken = true;
        fail(QStringLiteral("Could not reopen"), m_dataPath, errno);
    }
    calls.close(m_fd);
    m_fd = fresh;
    m_size = written;
    m_frames = std::move(moved);
    m_undecodable = std::move(carried);
    syncDirectory(calls, m_directory);
}

void BoxFile::close() {
    if (m_fd >= 0) {
        m_calls->close(m_fd);
        m_fd = -1;
    }
    if (m_lockFd >= 0) {
        // Delete while still holding the lock, so no other agent can lock the old file meanwhile.
        m_calls->unlink(native(m_lockPath).constData());
        m_calls->close(m_lockFd);
        m_lockFd = -1;
    }
}

} // namespace lumetra
