#include "ProgramFileCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetra {

namespace {

bool isInside(const QString& path, const QString& folder) {
    if (folder.isEmpty()) {
        return false;
    }
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    return path.startsWith(prefix);
}

// Every folder from the file's own up to the root, nearest first.
QStringList foldersAbove(const QString& path) {
    QStringList folders;
    QString folder = QFileInfo(path).path();
    for (;;) {
        folders.append(folder);
        if (folder == QStringLiteral("/")) {
            break;
        }
        const QString parent = QFileInfo(folder).path();
        if (parent == folder) {
            break;
        }
        folder = parent;
    }
    return folders;
}

} // namespace

std::optional<ProgramFileCheck::PathFacts> ProgramFileCheck::lstatFacts(const QString& path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        return std::nullopt;
    }
    return PathFacts{status.st_uid, status.st_mode};
}

ProgramFileCheck::Context ProgramFileCheck::Context::current() {
    Context context;
    context.user = ::getuid();
    for (const QString& folder : {QDir::tempPath(), QStringLiteral("/tmp"),
                                  QStringLiteral("/var/tmp"), QStringLiteral("/dev/shm")}) {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (!canonical.isEmpty() && !context.temporaryFolders.contains(canonical)) {
            context.temporaryFolders.append(canonical);
        }
    }
    const QString mount = qEnvironmentVariable("APPDIR");
    if (!mount.isEmpty()) {
        const QString canonical = QFileInfo(mount).canonicalFilePath();
        context.appImageMount = canonical.isEmpty() ? QDir::cleanPath(mount) : canonical;
    }
    return context;
}

QString ProgramFileCheck::unsafeReason(const QString& path, const Context& context) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        return QStringLiteral("\"%1\" is not a full path").arg(path);
    }
    if (isInside(path, context.appImageMount)) {
        return QStringLiteral("%1 lies inside the AppImage's temporary mount").arg(path);
    }
    for (const QString& folder : foldersAbove(path)) {
        // The AppImage runtime's own mounts, wherever the temporary folder is.
        if (QFileInfo(folder).fileName().startsWith(QStringLiteral(".mount_"))) {
            return QStringLiteral("%1 lies inside the temporary mount %2").arg(path, folder);
        }
    }
    for (const QString& temporary : context.temporaryFolders) {
        if (isInside(path, temporary)) {
            return QStringLiteral("%1 lies in the temporary folder %2").arg(path, temporary);
        }
    }
    const auto file = context.facts(path);
    if (!file) {
        return QStringLiteral("%1 cannot be read").arg(path);
    }
    if (!S_ISREG(file->mode)) {
        return QStringLiteral("%1 is not a plain file").arg(path);
    }
    const auto ownedByOthers = [&context](const PathFacts& facts) {
        return facts.owner != context.user && facts.owner != 0;
    };
    if (ownedByOthers(*file)) {
        return QStringLiteral("%1 belongs to another user").arg(path);
    }
    if ((file->mode & (S_IWGRP | S_IWOTH)) != 0) {
        return QStringLiteral("%1 can be changed by other users").arg(path);
    }
    for (const QString& folder : foldersAbove(path)) {
        const auto facts = context.facts(folder);
        if (!facts) {
            return QStringLiteral("%1 cannot be read").arg(folder);
        }
        if (!S_ISDIR(facts->mode)) {
            return QStringLiteral("%1 is not a folder").arg(folder);
        }
        // Its owner can always rename what is in it, whatever the mode says.
        if (ownedByOthers(*facts)) {
            return QStringLiteral("%1 lies in %2, which belongs to another user").arg(path, folder);
        }
        // A sticky folder of this user's keeps others from renaming or removing what is ours.
        const bool othersWrite = (facts->mode & (S_IWGRP | S_IWOTH)) != 0;
        const bool stickyOwn = (facts->mode & S_ISVTX) != 0 && facts->owner == context.user;
        if (othersWrite && !stickyOwn) {
            return QStringLiteral("%1 lies in %2, which other users can write").arg(path, folder);
        }
    }
    return {};
}

bool ProgramFileCheck::isOwnAppImage(const QString& path, uid_t user) {
    if (path.isEmpty()) {
        return false;
    }
    const QFileInfo running(path);
    return running.isAbsolute() && running.isFile() && !running.isSymLink() &&
           running.ownerId() == uint(user) && QFileInfo(running.absolutePath()).isWritable();
}

} // namespace lumetra
