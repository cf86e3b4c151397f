#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace lumetra {

// Unpacks a downloaded update archive and names the installer in it. The archive comes off the
// network: entries that would land outside the folder, links, and archives that expand beyond
// the limits are refused. Throws std::runtime_error with a one-line reason.
class ZipInstallerExtractor final {
public:
    struct Limits {
        qint64 maxEntries = 10000;
        qint64 maxTotalBytes = qint64(2) * 1024 * 1024 * 1024;
    };
    // Receives one line per entry written or refused.
    using Logger = std::function<void(const QString&)>;

    ZipInstallerExtractor() = delete;

    // Writes the archive's files below folder (created 0700 if missing) and returns the first
    // one, in archive order, ending in ".exe", ".pkg" or ".appimage" (any case).
    static QString extractFile(const QString& zipPath, const QString& folder, const Limits& limits,
                               const Logger& log);
    static QString extractBuffer(const QByteArray& archive, const QString& folder,
                                 const Limits& limits, const Logger& log);

    // The entry's path below the folder, "/"-separated; empty when it is absolute, carries a
    // drive, or climbs out through "..".
    static QString safeRelativePath(const QString& entryName);
    static bool isInstallerName(const QString& path);
};

} // namespace lumetra
