#pragma once

#include <QString>
#include <optional>

namespace lumetra {

// One release in the feed: the item that names a version, and its first enclosure.
struct AppcastItem {
    QString version;
    std::optional<QString> downloadUrl;
    // The enclosure's length attribute, when it is a whole number.
    std::optional<qint64> length;
    // sparkle:edSignature: the platform's signature over the file, base64.
    QString fileSignature;
    // lumetra:updateSignature: the signature over the version, length and digest, base64.
    QString updateSignature;
};

// What the updater reads from an appcast. The feed is read as text with fixed patterns, never
// parsed as XML: only these few items matter and a malformed feed must not stop the others.
class AppcastReader final {
public:
    AppcastReader() = delete;

    // The highest version in the feed (elements first, then attributes; a tie keeps the
    // earlier one), or none. A feed with a version that holds a line break or another control
    // character has none: such a version could pose as lines of our logs.
    static std::optional<QString> extractLatestVersion(const QString& feed);
    // The first version in the feed that holds a line break or another control character.
    static std::optional<QString> malformedVersion(const QString& feed);
    // True when latest is newer than current, comparing the first three numeric pieces.
    static bool isNewerVersion(const QString& current, const QString& latest);
    // The release-notes link of the item titled with exactly this version, or none.
    static std::optional<QString> extractReleaseNotesUrl(const QString& feed,
                                                         const QString& version);
    // The first item whose own version (its element, else its enclosure's attribute) is exactly
    // this one, with that item's first enclosure; none when no item names it.
    static std::optional<AppcastItem> extractItem(const QString& feed, const QString& version);
    // Release notes as plain text on one line: tags and the common entities gone, white space
    // folded. Empty when nothing is left.
    static QString cleanReleaseNotes(const QString& html);
};

} // namespace lumetra
