#include "ZipInstallerExtractor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <memory>
#include <stdexcept>
#include <zip.h>

namespace lumetra {

namespace {

constexpr quint32 kFileTypeMask = 0170000;
constexpr quint32 kSymlinkType = 0120000;
constexpr qint64 kChunk = 64 * 1024;

[[noreturn]] void fail(const QString& reason) {
    throw std::runtime_error(reason.toStdString());
}

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

QString zipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// Entry names end up in the log: a name must not be able to start a line of its own.
QString printable(const QString& name) {
    QString shown = name;
    for (QChar& c : shown) {
        if (c.category() == QChar::Other_Control) {
            c = QLatin1Char('?');
        }
    }
    return shown;
}

bool isSymlinkEntry(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) {
        return false;
    }
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & kFileTypeMask) == kSymlinkType;
}

// Creates the folders between root and the entry, refusing to pass through anything that is
// not a plain folder (a planted link would carry the write elsewhere).
bool prepareParents(const QString& root, const QString& relative) {
    const QStringList parts = relative.split(QLatin1Char('/'));
    QString path = root;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        path += QLatin1Char('/') + parts[i];
        const QFileInfo info(path);
        if (info.isSymLink()) {
            return false;
        }
        if (info.exists()) {
            if (!info.isDir()) {
                return false;
            }
            continue;
        }
        if (!QDir().mkdir(path)) {
            return false;
        }
    }
    return true;
}

struct Extraction {
    const ZipInstallerExtractor::Limits& limits;
    const ZipInstallerExtractor::Logger& log;
    qint64 written = 0;
};

// Streams one entry into a file that must not exist yet; counts what it inflates against
// the limit rather than trusting the sizes the archive declares.
void writeEntry(zip_t* archive, zip_uint64_t index, const QString& target, const QString& name,
                Extraction& run) {
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        run.log(QStringLiteral("  Skipped: ") + printable(name) + QStringLiteral(" (") +
                out.errorString() + QLatin1Char(')'));
        return;
    }
    const Entry entry(zip_fopen_index(archive, index, 0));
    if (!entry) {
        out.remove();
        fail(QStringLiteral("Cannot read ZIP entry %1: %2")
                 .arg(printable(name), QString::fromUtf8(zip_strerror(archive))));
    }
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (;;) {
        const zip_int64_t got = zip_fread(entry.get(), buffer.data(), zip_uint64_t(buffer.size()));
        if (got < 0) {
            out.remove();
            fail(QStringLiteral("ZIP entry %1 is damaged: %2")
                     .arg(printable(name), QString::fromUtf8(zip_file_strerror(entry.get()))));
        }
        if (got == 0) {
            break;
        }
        run.written += got;
        if (run.written > run.limits.maxTotalBytes) {
            out.remove();
            fail(QStringLiteral("ZIP expands beyond the limit of %1 bytes")
                     .arg(run.limits.maxTotalBytes));
        }
        if (out.write(buffer.constData(), got) != got) {
            const QString reason = out.errorString();
            out.remove();
            fail(QStringLiteral("Cannot write %1: %2").arg(target, reason));
        }
    }
    out.close();
    run.log(QStringLiteral("  Extracted: ") + printable(name));
}

QString extractArchive(zip_t* archive, const QString& folder,
                       const ZipInstallerExtractor::Limits& limits,
                       const ZipInstallerExtractor::Logger& log) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0 || count > limits.maxEntries) {
        fail(QStringLiteral("ZIP has too many entries (%1, at most %2)")
                 .arg(count)
                 .arg(limits.maxEntries));
    }
    // The declared sizes refuse an obvious bomb before anything is written; the streamed count
    // catches one that lies about them.
    qint64 declared = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) == 0 &&
            (stat.valid & ZIP_STAT_SIZE)) {
            const qint64 size = stat.size > zip_uint64_t(limits.maxTotalBytes)
                                    ? limits.maxTotalBytes + 1
                                    : qint64(stat.size);
            declared += size;
            if (declared > limits.maxTotalBytes) {
                fail(QStringLiteral("ZIP expands beyond the limit of %1 bytes")
                         .arg(limits.maxTotalBytes));
            }
        }
    }

    if (!QDir().mkpath(folder)) {
        fail(QStringLiteral("Cannot create %1").arg(folder));
    }
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString root = QDir(folder).absolutePath();

    Extraction run{limits, log};
    QString installer;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = zip_uint64_t(i);
        const char* rawName = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
        if (!rawName) {
            continue;
        }
        const QString name = QString::fromUtf8(rawName);
        if (name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'))) {
            continue; // a folder: made when a file needs it
        }
        const QString relative = ZipInstallerExtractor::safeRelativePath(name);
        if (relative.isEmpty()) {
            log(QStringLiteral("  Skipped: ") + printable(name) +
                QStringLiteral(" (outside the extraction folder)"));
            continue;
        }
        if (isSymlinkEntry(archive, index)) {
            log(QStringLiteral("  Skipped: ") + printable(name) + QStringLiteral(" (a link)"));
            continue;
        }
        if (!prepareParents(root, relative)) {
            log(QStringLiteral("  Skipped: ") + printable(name) +
                QStringLiteral(" (its folder is not a plain folder)"));
            continue;
        }
        const QString target = root + QLatin1Char('/') + relative;
        writeEntry(archive, index, target, name, run);
        const bool wrote = QFileInfo(target).isFile() && !QFileInfo(target).isSymLink();
        if (installer.isEmpty() && wrote && ZipInstallerExtractor::isInstallerName(relative)) {
            installer = target;
        }
    }
    if (installer.isEmpty()) {
        fail(QStringLiteral("No installer found in ZIP"));
    }
    return installer;
}

} // namespace

QString ZipInstallerExtractor::safeRelativePath(const QString& entryName) {
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    QString name = entryName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || drive.match(name).hasMatch() ||
        name.contains(QChar(0))) {
        return {};
    }
    const QString cleaned = QDir::cleanPath(name);
    if (cleaned == QStringLiteral("..") || cleaned.startsWith(QStringLiteral("../")) ||
        cleaned == QStringLiteral(".") || cleaned.startsWith(QLatin1Char('/'))) {
        return {};
    }
    return cleaned;
}

bool ZipInstallerExtractor::isInstallerName(const QString& path) {
    const QString lower = path.toLower();
    return lower.endsWith(QStringLiteral(".exe")) || lower.endsWith(QStringLiteral(".pkg")) ||
           lower.endsWith(QStringLiteral(".appimage"));
}

QString ZipInstallerExtractor::extractFile(const QString& zipPath, const QString& folder,
                                           const Limits& limits, const Logger& log) {
    int code = 0;
    const Archive archive(
        zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!archive) {
        fail(QStringLiteral("Not a readable ZIP archive: %1").arg(zipErrorText(code)));
    }
    return extractArchive(archive.get(), folder, limits, log);
}

QString ZipInstallerExtractor::extractBuffer(const QByteArray& data, const QString& folder,
                                             const Limits& limits, const Logger& log) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(data.constData(), zip_uint64_t(data.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        fail(QStringLiteral("Not a readable ZIP archive"));
    }
    const Archive archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive) {
        const QString reason = QString::fromUtf8(zip_error_strerror(&error));
        zip_source_free(source);
        zip_error_fini(&error);
        fail(QStringLiteral("Not a readable ZIP archive: %1").arg(reason));
    }
    zip_error_fini(&error);
    return extractArchive(archive.get(), folder, limits, log);
}

} // namespace lumetra
