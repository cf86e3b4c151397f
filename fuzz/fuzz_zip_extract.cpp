// Feeds arbitrary bytes to the update archive extractor: no crash, and whatever it writes stays
// inside its folder, as plain files and folders.
#include "services/updater/ZipInstallerExtractor.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <exception>

using lumetra::ZipInstallerExtractor;

namespace {

QTemporaryDir& root() {
    static QTemporaryDir dir;
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString base = root().path();
    const QString folder = base + QStringLiteral("/out");
    ZipInstallerExtractor::Limits limits;
    limits.maxEntries = 512;
    limits.maxTotalBytes = 4 * 1024 * 1024;
    QString installer;
    try {
        installer = ZipInstallerExtractor::extractBuffer(
            QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)), folder,
            limits, [](const QString&) {});
    } catch (const std::exception&) {
    }
    if (!installer.isEmpty() &&
        (!installer.startsWith(folder + QLatin1Char('/')) || !QFileInfo(installer).isFile() ||
         !ZipInstallerExtractor::isInstallerName(installer))) {
        std::abort();
    }
    const QStringList top =
        QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    if (!(top.isEmpty() || top == QStringList{QStringLiteral("out")})) {
        std::abort();
    }
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileInfo().isSymLink()) {
            std::abort();
        }
    }
    QDir(folder).removeRecursively();
    return 0;
}
