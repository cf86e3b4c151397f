#include "UpdateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <stdexcept>

namespace lumetra {

namespace {

const QString kName = QStringLiteral("lumetra-update");

[[noreturn]] void fail(const QString& reason) {
    throw std::runtime_error(reason.toStdString());
}

constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

} // namespace

QString UpdateFolder::ensure() {
    QString parent = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (parent.isEmpty()) {
        parent = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    }
    if (parent.isEmpty()) {
        parent = QDir::tempPath();
    }
    return ensureIn(parent);
}

QString UpdateFolder::ensureIn(const QString& parent) {
    const QString path = QDir(parent).absoluteFilePath(kName);
    QFileInfo info(path);
    if (info.isSymLink()) {
        fail(QStringLiteral("%1 is a link, not a folder").arg(path));
    }
    if (!info.exists() && !QDir().mkpath(path)) {
        fail(QStringLiteral("Cannot create %1").arg(path));
    }
    info.refresh();
    if (!info.isDir() || info.isSymLink()) {
        fail(QStringLiteral("%1 is not a folder").arg(path));
    }
    if (!QFile::setPermissions(path, kOwnerOnly)) {
        fail(QStringLiteral("Cannot make %1 private").arg(path));
    }
    info.refresh();
    // A folder someone else owns could be changed under us whatever its mode says. The home
    // folder tells who we are; systems without owners report -2 for both.
    if (info.ownerId() != QFileInfo(QDir::homePath()).ownerId()) {
        fail(QStringLiteral("%1 belongs to another user").arg(path));
    }
    return path;
}

} // namespace lumetra
