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
        // Hostile servers. An old build, properly signed as 0.0.9, offered as latestVersion.
        Rollback,
        VersionLineBreak, // the newest version holds a line break and a line of the agent's log
        EndlessDownload,  // the download has neither a length nor an end
        TrickleDownload,  // the download's bytes come one every trickleIntervalMs
        RedirectDownload, // the download answers 302 to redirectBaseUrl + its own path
        PlainHttpLinks,   // the download and notes links are http:// on another host
        UnsignedZip,      // a ZIP holding an installer, with neither signature
    };

    // The newest version offered; the feed also lists an older one.
    QString latestVersion = QStringLiteral("0.2.0");
    Payload payload = Payload::Zip;
    Fault fault = Fault::None;
    int feedStatus = 500;
    int slowDownloadMs = 200;
    qint64 bombBytes = qint64(64) * 1024 * 1024;
    // Paced by the servers' clock.
    int trickleIntervalMs = 60'000;
    // Where RedirectDownload sends the client: another host that serves the same files (a
    // second FakeServers in a test), or one that must never be reached.
    QString redirectBaseUrl = QStringLiteral("http://updates-mirror.invalid");
    QString releaseNotesHtml =
        QStringLiteral("<h2>What&nbsp;changed</h2>\n<ul><li>Faster start-up &amp; sync</li>\n"
                       "<li>Screenshots &lt;now&gt; smaller</li></ul>");
};

// The names the standalone program accepts for --update-fault.
QString updateFaultName(UpdateFeed::Fault fault);
bool parseUpdateFault(const QString& name, UpdateFeed::Fault& fault);

} // namespace lumetra::fake
