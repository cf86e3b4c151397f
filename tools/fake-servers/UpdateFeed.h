#pragma once

#include <QString>

namespace lumetra::fake {

// What the fake update server publishes and how it misbehaves.
struct UpdateFeed {
    enum class Payload {
        Zip,          // a ZIP holding the new agent in a sub-folder
        AppImage,     // the new agent itself
        UpperCaseZip, // the new agent itself, under a URL ending in ".ZIP"
    };
    enum class Fault {
        None,
        NoVersion,    // a feed without any version
        FeedStatus,   // the feed answers feedStatus (500 unless changed)
        NoContent,    // the feed answers 204 without a body
        NoEnclosure,  // a version but no download URL
        SlowDownload, // the download arrives in pieces, slowDownloadMs apart
        CutShort,     // the download stops half-way, its full length announced
        BadSignature, // the download is signed by another key
        NoSignature,  // the enclosure carries no signature
        DotDotEntry,  // the ZIP's only installer climbs out with ".."
        SymlinkEntry, // the ZIP's only installer is a symbolic link
        Bomb,         // the ZIP's installer inflates to bombBytes of zeros
        NoInstaller,  // the ZIP holds no installer
    };

    // The newest version offered; the feed also lists an older one.
    QString latestVersion = QStringLiteral("0.2.0");
    Payload payload = Payload::Zip;
    Fault fault = Fault::None;
    int feedStatus = 500;
    int slowDownloadMs = 200;
    qint64 bombBytes = qint64(64) * 1024 * 1024;
    QString releaseNotesHtml =
        QStringLiteral("<h2>What&nbsp;changed</h2>\n<ul><li>Faster start-up &amp; sync</li>\n"
                       "<li>Screenshots &lt;now&gt; smaller</li></ul>");
};

// The names the standalone program accepts for --update-fault.
QString updateFaultName(UpdateFeed::Fault fault);
bool parseUpdateFault(const QString& name, UpdateFeed::Fault& fault);

} // namespace lumetra::fake
