#pragma once

#include <QString>
#include <optional>

namespace lumetra {

// What the updater reads from an appcast. The feed is read as text with fixed patterns, never
// parsed as XML: only these few items matter and a malformed feed must not stop the others.
class AppcastReader final {
public:
    AppcastReader() = delete;

    // The highest version in the feed (elements first, then attributes; a tie keeps the
    // earlier one), or none.
    static std::optional<QString> extractLatestVersion(const QString& feed);
    // True when latest is newer than current, comparing the first three numeric pieces.
    static bool isNewerVersion(const QString& current, const QString& latest);
    // The release-notes link of the item titled with exactly this version, or none.
    static std::optional<QString> extractReleaseNotesUrl(const QString& feed,
                                                         const QString& version);
    // The first enclosure's URL in the whole feed, whichever item holds it.
    static std::optional<QString> extractDownloadUrl(const QString& feed);
    // The signature attribute of that same first enclosure, as written (base64).
    static std::optional<QString> extractDownloadSignature(const QString& feed);
    // Release notes as plain text on one line: tags and the common entities gone, white space
    // folded. Empty when nothing is left.
    static QString cleanReleaseNotes(const QString& html);
};

} // namespace lumetra
