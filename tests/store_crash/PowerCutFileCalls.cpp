#include "PowerCutFileCalls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace lumetra::test {

namespace {

constexpr qint64 kSector = 512;

QString nameOf(const char* path) {
    return QDir::cleanPath(FileCalls::decodeName(path));
}

void apply(QByteArray& image, const QByteArray& bytes, qint64 offset) {
    if (image.size() < offset + bytes.size()) {
        image.resize(offset + bytes.size(), '\0');
    }
    image.replace(offset, bytes.size(), bytes);
}

} // namespace

PowerCutFileCalls::PowerCutFileCalls(quint32 seed)
    : m_rng(seed) {}

PowerCutFileCalls::~PowerCutFileCalls() = default;

void PowerCutFileCalls::cutAtChange(int n) {
    QMutexLocker lock(&m_mutex);
    m_changesLeft = n;
}

bool PowerCutFileCalls::isCut() const {
    QMutexLocker lock(&m_mutex);
    return m_cut;
}

QString PowerCutFileCalls::cutDuring() const {
    QMutexLocker lock(&m_mutex);
    return m_cutDuring;
}

PowerCutFileCalls::FileState& PowerCutFileCalls::track(const QString& path) {
    auto it = m_files.find(path);
    if (it == m_files.end()) {
        // First seen: what is on disk now was there before this run, so it is durable.
        FileState state;
        QFile file(path);
        state.exists = file.exists();
        if (state.exists && file.open(QIODevice::ReadOnly)) {
            state.durable = file.readAll();
        }
        it = m_files.emplace(path, std::move(state)).first;
    }
    return it->second;
}

QString PowerCutFileCalls::pathOf(int fd) const {
    const auto it = m_paths.find(fd);
    return it == m_paths.end() ? QString() : it->second;
}

bool PowerCutFileCalls::powerGoes(const char* call, const QString& path) {
    if (m_cut) {
        return true;
    }
    if (m_changesLeft > 0 && --m_changesLeft == 0) {
        m_cutDuring = QString::fromLatin1(call) + u' ' + QFileInfo(path).fileName();
        cutNow();
        return true;
    }
    return false;
}

int PowerCutFileCalls::open(const char* path, int flags, unsigned mode) {
    QMutexLocker lock(&m_mutex);
    if (m_cut) {
        errno = EIO;
        return -1;
    }
    const QString name = nameOf(path);
    const bool isFolder = (flags & Directory) != 0;
    if (!isFolder) {
        track(name);
    }
    const int fd = FileCalls::open(path, flags, mode);
    if (fd < 0) {
        return fd;
    }
    if (!isFolder) {
        FileState& file = m_files[name];
        if (!file.exists) {
            // A new file. Its name is not modelled as pending: the store flushes the folder
            // right after it makes a data file.
            file.exists = true;
            file.durable.clear();
        }
        if ((flags & Truncate) != 0) {
            file.pending.push_back({0, {}, 0});
        }
    }
    m_paths[fd] = isFolder ? QStringLiteral("/") + name : name;
    return fd;
}

int PowerCutFileCalls::close(int fd) {
    QMutexLocker lock(&m_mutex);
    m_paths.erase(fd);
    return FileCalls::close(fd); // closing writes nothing, so it works after the cut too
}

qint64 PowerCutFileCalls::pwrite(int fd, const void* buffer, size_t count, qint64 offset) {
    QMutexLocker lock(&m_mutex);
    const QString path = pathOf(fd);
    if (powerGoes("pwrite", path)) {
        errno = EIO;
        return -1;
    }
    const qint64 n = FileCalls::pwrite(fd, buffer, count, offset);
    if (n > 0) {
        track(path).pending.push_back(
            {offset, QByteArray(static_cast<const char*>(buffer), static_cast<qsizetype>(n)), -1});
    }
    return n;
}

int PowerCutFileCalls::ftruncate(int fd, qint64 length) {
    QMutexLocker lock(&m_mutex);
    const QString path = pathOf(fd);
    if (powerGoes("ftruncate", path)) {
        errno = EIO;
        return -1;
    }
    const int rc = FileCalls::ftruncate(fd, length);
    if (rc == 0) {
        track(path).pending.push_back({0, {}, length});
    }
    return rc;
}

int PowerCutFileCalls::fdatasync(int fd) {
    QMutexLocker lock(&m_mutex);
    const QString path = pathOf(fd);
    if (powerGoes("fdatasync", path)) {
        errno = EIO;
        return -1;
    }
    fold(track(path));
    return FileCalls::fdatasync(fd);
}

int PowerCutFileCalls::fsync(int fd) {
    QMutexLocker lock(&m_mutex);
    const QString path = pathOf(fd);
    if (powerGoes("fsync", path)) {
        errno = EIO;
        return -1;
    }
    if (path.startsWith(QStringLiteral("//"))) {
        // A folder (the store keeps one): its renames and deletions are now on disk.
        m_pendingNames.clear();
    } else {
        fold(track(path));
    }
    return FileCalls::fsync(fd);
}

int PowerCutFileCalls::rename(const char* from, const char* to) {
    QMutexLocker lock(&m_mutex);
    const QString source = nameOf(from);
    const QString target = nameOf(to);
    if (powerGoes("rename", target)) {
        errno = EIO;
        return -1;
    }
    FileState moving = track(source);
    std::optional<FileState> before;
    if (track(target).exists) {
        before = m_files[target];
    }
    const int rc = FileCalls::rename(from, to);
    if (rc == 0) {
        m_files[target] = std::move(moving);
        m_files[source] = FileState{false, {}, {}};
        m_pendingNames.push_back({source, target, std::move(before)});
        for (auto& [fd, path] : m_paths) {
            if (path == source) {
                path = target; // the open file keeps its data under its new name
            }
        }
    }
    return rc;
}

int PowerCutFileCalls::unlink(const char* path) {
    QMutexLocker lock(&m_mutex);
    const QString name = nameOf(path);
    if (powerGoes("unlink", name)) {
        errno = EIO;
        return -1;
    }
    FileState before = track(name);
    const int rc = FileCalls::unlink(path);
    if (rc == 0) {
        m_pendingNames.push_back({QString(), name, std::move(before)});
        m_files[name] = FileState{false, {}, {}};
    }
    return rc;
}

void PowerCutFileCalls::fold(FileState& file) {
    for (const Change& change : file.pending) {
        if (change.truncate >= 0) {
            file.durable.resize(change.truncate, '\0');
        } else {
            apply(file.durable, change.bytes, change.offset);
        }
    }
    file.pending.clear();
}

QByteArray PowerCutFileCalls::afterCut(const FileState& file) {
    // The drive may write pending data in any order, each write whole, not at all, or up to a
    // sector boundary; a new length may or may not reach the disk.
    QByteArray image = file.durable;
    for (const Change& change : file.pending) {
        const int fate = static_cast<int>(m_rng() % 3);
        if (change.truncate >= 0) {
            if (fate != 0) {
                image.resize(change.truncate, '\0');
            }
            continue;
        }
        if (fate == 0) {
            continue; // lost
        }
        QByteArray bytes = change.bytes;
        if (fate == 2) {
            const qint64 end = change.offset + bytes.size();
            const qint64 firstBoundary = (change.offset / kSector + 1) * kSector;
            if (firstBoundary < end) {
                const qint64 sectors = (end - firstBoundary + kSector - 1) / kSector;
                const qint64 cut =
                    firstBoundary +
                    static_cast<qint64>(m_rng() % static_cast<quint32>(sectors)) * kSector;
                bytes.truncate(cut - change.offset);
            } else {
                continue; // within one sector: torn is lost
            }
        }
        apply(image, bytes, change.offset);
    }
    return image;
}

void PowerCutFileCalls::cutNow() {
    m_cut = true;
    // Undo lost renames and deletions, newest first.
    for (auto it = m_pendingNames.rbegin(); it != m_pendingNames.rend(); ++it) {
        if (m_rng() % 2 == 0) {
            continue; // reached the disk
        }
        if (!it->from.isEmpty()) {
            m_files[it->from] = m_files[it->to];
        }
        m_files[it->to] = it->toBefore ? *it->toBefore : FileState{false, {}, {}};
    }
    m_pendingNames.clear();
    for (auto& [path, file] : m_files) {
        if (!file.exists) {
            QFile::remove(path);
            continue;
        }
        const QByteArray image = afterCut(file);
        QFile out(path);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            out.write(image);
        }
        file.durable = image;
        file.pending.clear();
    }
}

} // namespace lumetra::test
