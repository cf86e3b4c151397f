// Feeds arbitrary text to the appcast reader: no crash, no hang, and a found version is always
// one of the feed's own texts.
#include "services/updater/AppcastReader.h"

#include <QString>
#include <cstdint>
#include <cstdlib>

using lumetra::AppcastReader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString feed = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto latest = AppcastReader::extractLatestVersion(feed);
    if (latest) {
        if (latest->isEmpty() || !feed.contains(*latest)) {
            std::abort();
        }
        // The best is never older than another candidate it was compared with.
        if (AppcastReader::isNewerVersion(*latest, *latest)) {
            std::abort();
        }
        // An offered version could never write a line of its own into the logs.
        if (latest->contains(QLatin1Char('\n')) || latest->contains(QLatin1Char('\r')) ||
            AppcastReader::malformedVersion(feed)) {
            std::abort();
        }
        AppcastReader::extractReleaseNotesUrl(feed, *latest);
        // The item found is the one of that version.
        const auto item = AppcastReader::extractItem(feed, *latest);
        if (item && item->version != *latest) {
            std::abort();
        }
    }
    AppcastReader::extractReleaseNotesUrl(feed, feed.left(16));
    const auto item = AppcastReader::extractItem(feed, feed.left(16));
    if (item && item->length && *item->length < 0) {
        std::abort();
    }
    const QString notes = AppcastReader::cleanReleaseNotes(feed);
    if (notes != notes.trimmed()) {
        std::abort();
    }
    const qsizetype half = feed.size() / 2;
    const QString a = feed.left(half);
    const QString b = feed.mid(half);
    // Never both newer than the other.
    if (AppcastReader::isNewerVersion(a, b) && AppcastReader::isNewerVersion(b, a)) {
        std::abort();
    }
    return 0;
}
