#pragma once

#include "AppcastReader.h"
#include "UpdateHttpClient.h"
#include "ZipInstallerExtractor.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

namespace lumetra {

class Clock;
class UpdateLog;

// One download of the offered release into the update folder, and what makes it safe to hand
// to the platform: the address and size are checked before a byte arrives, the file is checked
// against the signed statement of its version before anything is unpacked, and a failed
// attempt leaves no file behind. Every step throws std::runtime_error (or HttpError) with the
// reason.
class UpdateAttempt final {
public:
    // Without a length in the feed: larger than any build of the agent.
    static constexpr qint64 kMaxDownloadBytes = qint64(512) * 1024 * 1024;
    static constexpr qint64 kReceiveTimeoutMs = 900'000;
    // However steadily a server trickles, the download ends within this.
    static constexpr qint64 kTotalTimeoutMs = 60 * 60 * 1000;

    struct Dependencies {
        const UpdateHttpClient* client = nullptr;
        Clock* clock = nullptr;
        QString folder;
        QByteArray publicKey;
        QString executableSuffix;
        ZipInstallerExtractor::Limits zipLimits;
    };
    // What the platform is handed.
    struct Download {
        QString installerPath;
        QString downloadPath;
        QString fileSignature;
    };

    UpdateAttempt(Dependencies deps, AppcastItem item, std::shared_ptr<UpdateLog> log);
    Q_DISABLE_COPY_MOVE(UpdateAttempt)

    // Fetches the item's file into the update folder.
    QCoro::Task<void> download(UpdateHttpClient::Progress progress);
    // Checks the download against the signed statement, then unpacks a ZIP.
    QCoro::Task<Download> verifyAndUnpack();
    // Removes what this attempt wrote (the download and the extraction folder).
    void discard();

    // Removes what earlier attempts left (downloads, partial files, extraction folders),
    // keeping the update log.
    static void removeLeftovers(const QString& folder);

private:
    Dependencies m_deps;
    AppcastItem m_item;
    std::shared_ptr<UpdateLog> m_log;
    QString m_target;
    bool m_isZip = false;
    QString m_extracted;
};

} // namespace lumetra
