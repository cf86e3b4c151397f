#include "AppcastReader.h"

#include "core/utils/LogText.h"

#include <QRegularExpression>
#include <QStringList>
#include <array>

namespace lumetra {

namespace {

const QRegularExpression& versionElement() {
    static const QRegularExpression re(
        QStringLiteral("<sparkle:version>([^<]+)</sparkle:version>"));
    return re;
}

const QRegularExpression& versionAttribute() {
    static const QRegularExpression re(QStringLiteral("sparkle:version=\"([^\"]+)\""));
    return re;
}

const QRegularExpression& enclosureUrl() {
    static const QRegularExpression re(QStringLiteral("enclosure\\s+url=\"([^\"]+)\""));
    return re;
}

const QRegularExpression& itemBlock() {
    static const QRegularExpression re(QStringLiteral("<item[\\s>].*?</item>"),
                                       QRegularExpression::DotMatchesEverythingOption);
    return re;
}

// An attribute of the enclosure tag, read up to where that tag closes.
std::optional<QString> attribute(const QString& tag, const QString& name) {
    const QRegularExpression re(QStringLiteral("\\s") + QRegularExpression::escape(name) +
                                QStringLiteral("=\"([^\"]*)\""));
    const QRegularExpressionMatch match = re.match(tag);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1);
}

std::optional<QString> firstMatch(const QRegularExpression& re, const QString& text) {
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QString candidate = it.next().captured(1);
        if (!candidate.isEmpty()) {
            return candidate;
        }
    }
    return std::nullopt;
}

void collect(const QRegularExpression& re, const QString& feed, QStringList& into) {
    auto it = re.globalMatch(feed);
    while (it.hasNext()) {
        const QString candidate = it.next().captured(1);
        if (!candidate.isEmpty()) {
            into.append(candidate);
        }
    }
}

// A piece's integer value, 0 when it is not an integer ("3-beta", "rc1", "").
qint64 pieceValue(const QString& piece) {
    bool ok = false;
    const qint64 value = piece.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

std::array<qint64, 3> firstThree(const QString& version) {
    std::array<qint64, 3> numbers{0, 0, 0};
    const QStringList pieces = version.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < qsizetype(numbers.size()) && i < pieces.size(); ++i) {
        numbers[std::size_t(i)] = pieceValue(pieces[i]);
    }
    return numbers;
}

} // namespace

std::optional<QString> AppcastReader::malformedVersion(const QString& feed) {
    QStringList candidates;
    collect(versionElement(), feed, candidates);
    collect(versionAttribute(), feed, candidates);
    for (const QString& candidate : std::as_const(candidates)) {
        if (!LogText::isPlain(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::optional<QString> AppcastReader::extractLatestVersion(const QString& feed) {
    QStringList candidates;
    collect(versionElement(), feed, candidates);
    collect(versionAttribute(), feed, candidates);
    if (candidates.isEmpty() || malformedVersion(feed)) {
        return std::nullopt;
    }
    QString best = candidates.first();
    for (qsizetype i = 1; i < candidates.size(); ++i) {
        if (isNewerVersion(best, candidates[i])) {
            best = candidates[i];
        }
    }
    return best;
}

bool AppcastReader::isNewerVersion(const QString& current, const QString& latest) {
    if (current == latest) {
        return false;
    }
    const auto have = firstThree(current);
    const auto offered = firstThree(latest);
    if (offered[0] != have[0]) {
        return offered[0] > have[0];
    }
    if (offered[1] != have[1]) {
        return offered[1] > have[1];
    }
    return offered[2] > have[2];
}

std::optional<QString> AppcastReader::extractReleaseNotesUrl(const QString& feed,
                                                             const QString& version) {
    const QRegularExpression re(
        QStringLiteral("<item>.*?<title>Version\\s+") + QRegularExpression::escape(version) +
            QStringLiteral("</title>.*?<sparkle:releaseNotesLink>(.*?)</sparkle:releaseNotesLink>"),
        QRegularExpression::DotMatchesEverythingOption);
    // A pattern that fails to compile or runs out of its match budget simply finds nothing.
    const QRegularExpressionMatch match = re.match(feed);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1);
}

std::optional<AppcastItem> AppcastReader::extractItem(const QString& feed, const QString& version) {
    auto items = itemBlock().globalMatch(feed);
    while (items.hasNext()) {
        const QString block = items.next().captured(0);
        std::optional<QString> own = firstMatch(versionElement(), block);
        if (!own) {
            own = firstMatch(versionAttribute(), block);
        }
        if (own != version) {
            continue;
        }
        AppcastItem item;
        item.version = version;
        const QRegularExpressionMatch url = enclosureUrl().match(block);
        if (url.hasMatch()) {
            item.downloadUrl = url.captured(1);
            // The rest of the same tag, up to where it closes.
            const qsizetype start = url.capturedEnd(0);
            const qsizetype close = block.indexOf(QLatin1Char('>'), start);
            const QString tag = QLatin1Char(' ') + block.mid(start, close < 0 ? -1 : close - start);
            bool ok = false;
            const qint64 length =
                attribute(tag, QStringLiteral("length")).value_or(QString()).toLongLong(&ok);
            if (ok && length >= 0) {
                item.length = length;
            }
            item.fileSignature =
                attribute(tag, QStringLiteral("sparkle:edSignature")).value_or(QString());
            item.updateSignature =
                attribute(tag, QStringLiteral("lumetra:updateSignature")).value_or(QString());
        }
        return item;
    }
    return std::nullopt;
}

QString AppcastReader::cleanReleaseNotes(const QString& html) {
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QString text = html;
    text.replace(tags, QStringLiteral(" "));
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    text.replace(space, QStringLiteral(" "));
    return text.trimmed();
}

} // namespace lumetra
