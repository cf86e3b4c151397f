#pragma once

#include "data/database/FileCalls.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <map>
#include <optional>
#include <random>
#include <vector>

namespace lumetra::test {

// The disk as a power cut leaves it. Every call goes through to the real files, as the page
// cache would take it, but what a file got since its last fdatasync, and the renames and
// deletions since the folder's last fsync, are kept apart as pending. At the cut each pending
// write is kept, lost, or torn at a 512-byte boundary, each pending rename or deletion kept or
// undone, the files are set to what that leaves, and every later call fails.
class PowerCutFileCalls final : public FileCalls {
public:
    explicit PowerCutFileCalls(quint32 seed);
    ~PowerCutFileCalls() override;

    // The power goes instead of the n-th call that changes a file or flushes (counting from 1).
    void cutAtChange(int n);
    bool isCut() const;
    // What the last cut hit, for the report: the call and its file.
    QString cutDuring() const;

    int open(const char* path, int flags, unsigned mode) override;
    int close(int fd) override;
    qint64 pwrite(int fd, const void* buffer, size_t count, qint64 offset) override;
    int fdatasync(int fd) override;
    int fsync(int fd) override;
    int ftruncate(int fd, qint64 length) override;
    int rename(const char* from, const char* to) override;
    int unlink(const char* path) override;

private:
    struct Change {
        qint64 offset = 0;
        QByteArray bytes;     // a write
        qint64 truncate = -1; // or a new length
    };
    struct FileState {
        bool exists = true;
        QByteArray durable;
        std::vector<Change> pending;
    };
    struct NameChange {
        QString from; // empty for a deletion
        QString to;   // the name that was replaced or deleted
        std::optional<FileState> toBefore;
    };

    bool powerGoes(const char* call, const QString& path); // true: fail this call
    FileState& track(const QString& path);
    QString pathOf(int fd) const;
    void cutNow();
    void fold(FileState& file); // pending into durable
    QByteArray afterCut(const FileState& file);

    mutable QMutex m_mutex;
    std::mt19937 m_rng;
    int m_changesLeft = -1;
    bool m_cut = false;
    QString m_cutDuring;
    std::map<int, QString> m_paths;
    std::map<QString, FileState> m_files;
    std::vector<NameChange> m_pendingNames;
};

} // namespace lumetra::test
