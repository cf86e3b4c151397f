#include "BoxFile.h"

#include "Frame.h"
#include "ParallelPieces.h"
#include "StoreError.h"

#include <QDebug>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lumetra {

namespace {

constexpr qsizetype kCompactionBufferSize = 64000;

QString errnoText(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

[[noreturn]] void fail(const QString& what, const QString& path, int err) {
    throw StoreError(StoreError::Kind::Io,
                     QStringLiteral("%1 %2: %3").arg(what, path, errnoText(err)));
}

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

bool exists(const QString& path) {
    struct stat st {};
    return ::stat(native(path).constData(), &st) == 0;
}

void makePrivateDirectory(const QString& directory) {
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
        if (::mkdir(partial.constData(), last ? 0700 : 0755) != 0 && errno != EEXIST) {
            fail(QStringLiteral("Could not create the folder"), directory, errno);
        }
    }
    if (::chmod(dir.constData(), 0700) != 0) {
        fail(QStringLiteral("Could not make private the folder"), directory, errno);
    }
}

void syncDirectory(const QString& directory) {
    const int fd = ::open(native(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        fail(QStringLiteral("Could not open the folder"), directory, errno);
    }
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    if (rc != 0) {
        fail(QStringLiteral("Could not flush the folder"), directory, err);
    }
}

int openPrivate(const QString& path, int flags) {
    const int fd = ::open(native(path).constData(), flags | O_CLOEXEC, 0600);
    if (fd < 0) {
        fail(QStringLiteral("Could not open"), path, errno);
    }
    if (::fchmod(fd, 0600) != 0) {
        const int err = errno;
        ::close(fd);
        fail(QStringLiteral("Could not make private"), path, err);
    }
    return fd;
}

void writeAll(int fd, const char* data, qsizetype size, qint64 offset, const QString& path) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, static_cast<size_t>(size), offset);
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

void dataSync(int fd, const QString& path) {
    if (::fdatasync(fd) != 0) {
        fail(QStringLiteral("Could not flush"), path, errno);
    }
}

// The first `size` bytes of a file, mapped read-only; nothing to map when that is none.
class MappedFile final {
public:
    MappedFile(int fd, qint64 size, const QString& path)
        : m_size(size) {
        if (size == 0) {
            return;
        }
        void* p = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            fail(QStringLiteral("Could not read"), path, errno);
        }
        m_data = static_cast<const char*>(p);
    }
    ~MappedFile() {
        if (m_data != nullptr) {
            ::munmap(const_cast<char*>(m_data), static_cast<size_t>(m_size));
        }
    }
    Q_DISABLE_COPY_MOVE(MappedFile)
    QByteArrayView view() const { return {m_data, m_data ? m_size : 0}; }

private:
    const char* m_data = nullptr;
    qint64 m_size;
};

// The first `size` bytes of a file, read into memory. Opening walks every byte once; copying
// them in with read() costs less than taking a page fault per mapped page on first touch,
// and a large file is read in parts side by side.
QByteArray readPrefix(int fd, qint64 size, const QString& path) {
    constexpr qint64 kPart = 1 << 20;
    QByteArray bytes(size, Qt::Uninitialized);
    std::vector<qint64> got(static_cast<size_t>((size + kPart - 1) / kPart));
    std::vector<int> errors(got.size(), 0);
    runPieces(static_cast<qsizetype>(got.size()), [&](qsizetype part) {
        const auto at = static_cast<size_t>(part);
        const qint64 begin = part * kPart;
        const qint64 length = std::min(kPart, size - begin);
        while (got[at] < length) {
            const ssize_t n = ::pread(fd, bytes.data() + begin + got[at],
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
};

// The frames that hold the live records, in file order, from the first `size` bytes the box
// has written. Every frame there was accepted at open or written by this box, so only lengths
// and keys are read again. `data` is shorter than `size` when something else cut the file.
std::vector<FrameSpan> liveFrames(QByteArrayView data, qint64 size) {
    std::vector<FrameSpan> frames;
    std::vector<bool> deletion;
    std::vector<quint64> byKey; // key << 32 | frame number: sorts into file order per key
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
        const Frame::Decoded frame = Frame::decode(data.sliced(offset, length));
        byKey.push_back(quint64(frame.key) << 32 | quint64(frames.size()));
        frames.push_back({offset, length});
        deletion.push_back(frame.isDeletion);
        offset += length;
    }
    std::sort(byKey.begin(), byKey.end());
    std::vector<quint32> live;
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
        ::close(m_fd);
    }
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
    }
}

std::unique_ptr<BoxFile> BoxFile::open(const QString& directory, const QString& name,
                                       const CodecRegistry& codecs, int typeId,
                                       BoxReader::Loaded& loaded, const BoxReader::Adopt& adopt) {
    std::unique_ptr<BoxFile> box(new BoxFile);
    box->m_directory = directory;
    box->m_dataPath = directory + u'/' + dataFileName(name);
    box->m_lockPath = directory + u'/' + lockFileName(name);
    box->m_compactionPath = directory + u'/' + compactionFileName(name);

    makePrivateDirectory(directory);

    // Lock before touching the data or compaction file, so a second agent never renames or
    // deletes files that the first one is using.
    box->m_lockFd = openPrivate(box->m_lockPath, O_RDWR | O_CREAT);
    if (::flock(box->m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK) {
            throw StoreError(StoreError::Kind::Locked,
                             QStringLiteral("The box %1 is in use by another process (%2).")
                                 .arg(name, box->m_lockPath));
        }
        fail(QStringLiteral("Could not lock"), box->m_lockPath, err);
    }

    const bool hasData = exists(box->m_dataPath);
    const bool hasCompaction = exists(box->m_compactionPath);
    if (!hasData && hasCompaction) {
        qInfo().noquote() << "Restoring compacted file.";
        if (::rename(native(box->m_compactionPath).constData(),
                     native(box->m_dataPath).constData()) != 0) {
            fail(QStringLiteral("Could not restore"), box->m_compactionPath, errno);
        }
        syncDirectory(directory);
    } else if (hasData && hasCompaction) {
        if (::unlink(native(box->m_compactionPath).constData()) != 0) {
            fail(QStringLiteral("Could not delete"), box->m_compactionPath, errno);
        }
    }

    box->m_fd = openPrivate(box->m_dataPath, O_RDWR | O_CREAT);
    if (!hasData && !hasCompaction) {
        syncDirectory(directory);
    }
    struct stat st {};
    if (::fstat(box->m_fd, &st) != 0) {
        fail(QStringLiteral("Could not read"), box->m_dataPath, errno);
    }
    {
        const QByteArray bytes = readPrefix(box->m_fd, st.st_size, box->m_dataPath);
        loaded = BoxReader::load(bytes, codecs, typeId, adopt);
    }
    box->m_size = loaded.validLength;
    if (loaded.damaged) {
        qInfo().noquote() << "Recovering corrupted box.";
        if (::ftruncate(box->m_fd, loaded.validLength) != 0) {
            fail(QStringLiteral("Could not shorten"), box->m_dataPath, errno);
        }
        dataSync(box->m_fd, box->m_dataPath);
    }
    return box;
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
        writeAll(m_fd, frames.constData(), frames.size(), m_size, m_dataPath);
        dataSync(m_fd, m_dataPath);
    } catch (const StoreError&) {
        if (::ftruncate(m_fd, m_size) != 0 || ::fdatasync(m_fd) != 0) {
            m_broken = true;
        }
        throw;
    }
    m_size += frames.size();
}

void BoxFile::compact() {
    if (m_fd < 0 || m_broken) {
        return;
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        fail(QStringLiteral("Could not read"), m_dataPath, errno);
    }
    const MappedFile mapped(m_fd, std::min<qint64>(st.st_size, m_size), m_dataPath);
    const QByteArrayView data = mapped.view();
    const std::vector<FrameSpan> live = liveFrames(data, m_size);

    const int out = openPrivate(m_compactionPath, O_WRONLY | O_CREAT | O_TRUNC);
    qint64 written = 0;
    try {
        QByteArray buffer;
        buffer.reserve(kCompactionBufferSize * 2);
        const auto flush = [&] {
            writeAll(out, buffer.constData(), buffer.size(), written, m_compactionPath);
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
        dataSync(out, m_compactionPath);
    } catch (const StoreError&) {
        ::close(out);
        ::unlink(native(m_compactionPath).constData());
        throw;
    }
    ::close(out);
    if (::rename(native(m_compactionPath).constData(), native(m_dataPath).constData()) != 0) {
        const int err = errno;
        ::unlink(native(m_compactionPath).constData());
        fail(QStringLiteral("Could not replace"), m_dataPath, err);
    }
    // From here the new file is the data file, whatever happens to the folder flush.
    const int fresh = ::open(native(m_dataPath).constData(), O_RDWR | O_CLOEXEC);
    if (fresh < 0) {
        m_broken = true;
        fail(QStringLiteral("Could not reopen"), m_dataPath, errno);
    }
    ::close(m_fd);
    m_fd = fresh;
    m_size = written;
    syncDirectory(m_directory);
}

void BoxFile::close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_lockFd >= 0) {
        // Delete while still holding the lock, so no other agent can lock the old file meanwhile.
        ::unlink(native(m_lockPath).constData());
        ::close(m_lockFd);
        m_lockFd = -1;
    }
}

} // namespace lumetra
