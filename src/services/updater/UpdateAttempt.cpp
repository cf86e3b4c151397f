#include "UpdateAttempt.h"

#include "UpdateLog.h"
#include "UpdateStatement.h"
#include "UpdateUrlPolicy.h"
#include "core/Clock.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <stdexcept>

namespace lumetra {

namespace {

[[noreturn]] void fail(const QString& reason) {
    throw std::runtime_error(reason.toStdString());
}

const QString kLogName = QStringLiteral("lumetra_update.log");

} // namespace

UpdateAttempt::UpdateAttempt(Dependencies deps, AppcastItem item, std::shared_ptr<UpdateLog> log)
    : m_deps(std::move(deps))
    , m_item(std::move(item))
    , m_log(std::move(log)) {}

QCoro::Task<void> UpdateAttempt::download(UpdateHttpClient::Progress progress) {
    if (!m_item.downloadUrl) {
        fail(QStringLiteral("No download URL found in appcast"));
    }
    const QString url = *m_item.downloadUrl;
    if (!UpdateUrlPolicy::isAllowed(QUrl(url))) {
        fail(QStringLiteral("The download address is not an https address: ") + url);
    }
    m_log->write(QStringLiteral("Download URL: ") + url);
    m_isZip = url.endsWith(QStringLiteral(".zip"));
    m_target = QDir(m_deps.folder)
                   .filePath(m_isZip ? QStringLiteral("lumetra_update.zip")
                                     : QStringLiteral("lumetra_update.") + m_deps.executableSuffix);
    m_log->write(QStringLiteral("Download path: ") + m_target);

    qint64 maxBytes = kMaxDownloadBytes;
    if (m_item.length) {
        if (*m_item.length > kMaxDownloadBytes) {
            fail(QStringLiteral("The update feed names %1 bytes, more than the limit of %2")
                     .arg(*m_item.length)
                     .arg(kMaxDownloadBytes));
        }
        maxBytes = *m_item.length;
    }
    co_await m_deps.client->download(url, m_target, {maxBytes, kReceiveTimeoutMs, kTotalTimeoutMs},
                                     std::move(progress));
}

QCoro::Task<UpdateAttempt::Download> UpdateAttempt::verifyAndUnpack() {
    // Hashing a large file is work for a worker; the thread gets its own copy of the path.
    // The future is named: g++ 12 destroys a temporary of the awaited expression twice.
    const QString path = m_target;
    QFuture<UpdateStatement::FileDigest> hashing =
        QtConcurrent::run([path] { return UpdateStatement::digest(path); });
    const UpdateStatement::FileDigest digest = co_await hashing;
    UpdateStatement::verify(m_item.version, digest, m_item.length, m_item.updateSignature,
                            m_deps.publicKey);
    m_log->write(QStringLiteral("Verified: version %1, %2 bytes, SHA-256 %3")
                     .arg(m_item.version)
                     .arg(digest.length)
                     .arg(QString::fromLatin1(digest.sha256Hex)));

    Download result{m_target, m_target, m_item.fileSignature};
    if (m_isZip) {
        m_log->write(QStringLiteral("Extracting ZIP..."));
        m_extracted = QDir(m_deps.folder)
                          .filePath(QStringLiteral("lumetra_extracted_") +
                                    QString::number(m_deps.clock->nowMs()));
        const std::shared_ptr<UpdateLog> log = m_log;
        result.installerPath =
            ZipInstallerExtractor::extractFile(m_target, m_extracted, m_deps.zipLimits,
                                               [log](const QString& line) { log->write(line); });
        m_log->write(QStringLiteral("Extracted to: ") + result.installerPath);
    }
    co_return result;
}

void UpdateAttempt::discard() {
    if (!m_target.isEmpty()) {
        QFile::remove(m_target);
    }
    if (!m_extracted.isEmpty()) {
        QDir(m_extracted).removeRecursively();
    }
}

void UpdateAttempt::removeLeftovers(const QString& folder) {
    const QDir dir(folder);
    const QStringList files =
        dir.entryList({QStringLiteral("lumetra_update.*"), QStringLiteral(".lumetra_update.*")},
                      QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : files) {
        if (name != kLogName) {
            QFile::remove(dir.filePath(name));
        }
    }
    const QStringList folders = dir.entryList({QStringLiteral("lumetra_extracted_*")},
                                              QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : folders) {
        QDir(dir.filePath(name)).removeRecursively();
    }
}

} // namespace lumetra
