// What the updater reads from a feed: versions, their order, links and notes.
#include "services/updater/AppcastReader.h"

#include <QTest>

using namespace lumetra;
using namespace Qt::Literals::StringLiterals;

namespace {

QString item(const QString& title, const QString& body) {
    return QStringLiteral("<item>\n<title>") + title + QStringLiteral("</title>\n") + body +
           QStringLiteral("</item>\n");
}

QString element(const QString& version) {
    return QStringLiteral("<sparkle:version>") + version + QStringLiteral("</sparkle:version>\n");
}

QString enclosure(const QString& url, const QString& extra = {}) {
    return QStringLiteral("<enclosure url=\"") + url + QStringLiteral("\"") + extra +
           QStringLiteral(" length=\"10\"/>\n");
}

} // namespace

class AppcastReaderTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void isNewerVersion_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<bool>("newer");
        QTest::newRow("1.2.10 after 1.2.9") << u"1.2.9"_s << u"1.2.10"_s << true;
        QTest::newRow("1.3 equals 1.3.0") << u"1.3.0"_s << u"1.3"_s << false;
        QTest::newRow("fourth piece ignored") << u"1.2.3.4"_s << u"1.2.3.5"_s << false;
        QTest::newRow("2.0.0-beta after 1.9.9") << u"1.9.9"_s << u"2.0.0-beta"_s << true;
        QTest::newRow("1.2.0-rc equals 1.2.0") << u"1.2.0-rc"_s << u"1.2.0"_s << false;
        QTest::newRow("same text") << u"1.4.2"_s << u"1.4.2"_s << false;
        QTest::newRow("older") << u"1.4.2"_s << u"1.4.1"_s << false;
        QTest::newRow("minor beats patch") << u"1.4.9"_s << u"1.5.0"_s << true;
        QTest::newRow("major beats minor") << u"1.99.99"_s << u"2"_s << true;
        QTest::newRow("major lower") << u"2.0.0"_s << u"1.99.99"_s << false;
        QTest::newRow("leading letter is zero") << u"0.0.1"_s << u"v1.0.0"_s << false;
        QTest::newRow("garbage is zero") << u"abc"_s << u"0.0.1"_s << true;
        QTest::newRow("empty against version") << u""_s << u"0.0.1"_s << true;
        QTest::newRow("numbers, not text") << u"1.10.0"_s << u"1.9.0"_s << false;
        QTest::newRow("too large a piece counts as 0")
            << u"1.0.0"_s << u"1.99999999999999999999999.0"_s << false;
    }
    void isNewerVersion() {
        QFETCH(QString, current);
        QFETCH(QString, latest);
        QFETCH(bool, newer);
        QCOMPARE(AppcastReader::isNewerVersion(current, latest), newer);
    }

    void extractLatestVersion_data() {
        QTest::addColumn<QString>("feed");
        QTest::addColumn<QString>("latest"); // empty: none
        QTest::newRow("elements, highest in the middle")
            << element(u"1.0.0"_s) + element(u"1.2.0"_s) + element(u"1.1.0"_s) << u"1.2.0"_s;
        QTest::newRow("attributes only")
            << u"<enclosure sparkle:version=\"1.0.0\"/><enclosure sparkle:version=\"1.2.0\"/>"_s
               u"<enclosure sparkle:version=\"1.1.0\"/>"_s
            << u"1.2.0"_s;
        QTest::newRow("an attribute above every element")
            << element(u"1.1.0"_s) + u"<enclosure sparkle:version=\"3.0.0\"/>"_s << u"3.0.0"_s;
        QTest::newRow("tie keeps the element written first")
            << element(u"1.2"_s) + element(u"1.2.0"_s) << u"1.2"_s;
        QTest::newRow("tie between element and attribute keeps the element")
            << u"<enclosure sparkle:version=\"2.0.0\"/>"_s + element(u"2.0"_s) << u"2.0"_s;
        QTest::newRow("no version") << u"<rss><channel><item/></channel></rss>"_s << u""_s;
        QTest::newRow("empty element ignored") << u"<sparkle:version></sparkle:version>"_s << u""_s;
        QTest::newRow("case matters") << u"<Sparkle:Version>9.0.0</Sparkle:Version>"_s << u""_s;
        // A version that could write lines of its own into the logs spoils the whole feed.
        QTest::newRow("line break in an element")
            << element(u"1.0.0"_s) + element(u"2.0.0\n[Updater] Update installed"_s) << u""_s;
        QTest::newRow("carriage return in an attribute")
            << element(u"1.0.0"_s) + u"<enclosure sparkle:version=\"0.9\r\"/>"_s << u""_s;
        QTest::newRow("line separator") << element(u"2.0.0\u2028x"_s) << u""_s;
        QTest::newRow("spaces are no line break") << element(u"2.0.0 beta"_s) << u"2.0.0 beta"_s;
    }
    void extractLatestVersion() {
        QFETCH(QString, feed);
        QFETCH(QString, latest);
        const auto found = AppcastReader::extractLatestVersion(feed);
        if (latest.isEmpty()) {
            QVERIFY(!found.has_value());
        } else {
            QVERIFY(found.has_value());
            QCOMPARE(*found, latest);
        }
        // Named for the log exactly when a control character was the reason.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        QCOMPARE(AppcastReader::malformedVersion(feed).has_value(),
                 tag == u"line break in an element"_s ||
                     tag == u"carriage return in an attribute"_s || tag == u"line separator"_s);
    }

    void releaseNotesUrl_data() {
        QTest::addColumn<QString>("feed");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("url"); // empty: none
        const QString link110 =
            u"<sparkle:releaseNotesLink>https://u/1.1.0.html</sparkle:releaseNotesLink>\n"_s;
        const QString link120 =
            u"<sparkle:releaseNotesLink>https://u/1.2.0.html</sparkle:releaseNotesLink>\n"_s;
        QTest::newRow("its own item")
            << item(u"Version 1.1.0"_s, link110) + item(u"Version 1.2.0"_s, link120) << u"1.2.0"_s
            << u"https://u/1.2.0.html"_s;
        QTest::newRow("white space after Version")
            << item(u"Version \n 1.2.0"_s, link120) << u"1.2.0"_s << u"https://u/1.2.0.html"_s;
        QTest::newRow("dots are literal")
            << item(u"Version 1x2x0"_s, link110) << u"1.2.0"_s << u""_s;
        QTest::newRow("other version only")
            << item(u"Version 1.1.0"_s, link110) << u"1.2.0"_s << u""_s;
        QTest::newRow("no link") << item(u"Version 1.2.0"_s, u""_s) << u"1.2.0"_s << u""_s;
    }
    void releaseNotesUrl() {
        QFETCH(QString, feed);
        QFETCH(QString, version);
        QFETCH(QString, url);
        const auto found = AppcastReader::extractReleaseNotesUrl(feed, version);
        QCOMPARE(found.value_or(QString()), url);
        QCOMPARE(found.has_value(), !url.isEmpty());
    }

    void cleanReleaseNotes_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::newRow("tags become spaces")
            << u"<h1>New</h1><ul><li>One</li><li>Two</li></ul>"_s << u"New One Two"_s;
        QTest::newRow("entities after tags")
            << u"a&nbsp;b &lt;c&gt; d &amp; e"_s << u"a b <c> d & e"_s;
        QTest::newRow("an escaped tag stays text")
            << u"&lt;b&gt;bold&lt;/b&gt;"_s << u"<b>bold</b>"_s;
        QTest::newRow("ampersand last") << u"&amp;lt;"_s << u"&lt;"_s;
        QTest::newRow("white space folded and trimmed")
            << u"  \n\tline one\n\n  line\ttwo  \n"_s << u"line one line two"_s;
        QTest::newRow("only tags") << u"<p> </p><br/>"_s << u""_s;
    }
    void cleanReleaseNotes() {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(AppcastReader::cleanReleaseNotes(html), text);
    }

    // The download of the version offered comes from that version's own item, whatever other
    // items list before it.
    void itemOfTheOfferedVersion_data() {
        QTest::addColumn<QString>("feed");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("url");
        QTest::addColumn<qint64>("length"); // -1: none
        QTest::addColumn<QString>("fileSignature");
        QTest::addColumn<QString>("updateSignature");
        const QString both = u" sparkle:edSignature=\"NEW\" lumetra:updateSignature=\"STMT\""_s;
        QTest::newRow("older item first")
            << item(u"Version 1.0.0"_s,
                    element(u"1.0.0"_s) +
                        enclosure(u"https://u/old.zip"_s, u" sparkle:edSignature=\"OLD\""_s)) +
                   item(u"Version 2.0.0"_s,
                        element(u"2.0.0"_s) + enclosure(u"https://u/new.zip"_s, both))
            << u"2.0.0"_s << true << u"https://u/new.zip"_s << qint64(10) << u"NEW"_s << u"STMT"_s;
        QTest::newRow("version as the enclosure's attribute")
            << u"<item><enclosure url=\"https://u/a.zip\" sparkle:version=\"1.5.0\" "
               u"length=\"77\"/></item>"_s
            << u"1.5.0"_s << true << u"https://u/a.zip"_s << qint64(77) << u""_s << u""_s;
        QTest::newRow("the element names the item, not a later attribute")
            << item(u"Version 2.0.0"_s,
                    element(u"2.0.0"_s) +
                        u"<enclosure url=\"https://u/old.zip\" sparkle:version=\"1.0.0\"/>"_s)
            << u"1.0.0"_s << false << u""_s << qint64(-1) << u""_s << u""_s;
        QTest::newRow("signature of the next item is not borrowed")
            << item(u"Version 2.0.0"_s, element(u"2.0.0"_s) + enclosure(u"https://u/b.zip"_s)) +
                   item(u"Version 3.0.0"_s,
                        element(u"3.0.0"_s) + enclosure(u"https://u/c.zip"_s, both))
            << u"2.0.0"_s << true << u"https://u/b.zip"_s << qint64(10) << u""_s << u""_s;
        QTest::newRow("white space before url")
            << u"<item><sparkle:version>4.0</sparkle:version><enclosure\n   "
               u"url=\"https://u/x.AppImage\" sparkle:edSignature=\"X\"/></item>"_s
            << u"4.0"_s << true << u"https://u/x.AppImage"_s << qint64(-1) << u"X"_s << u""_s;
        QTest::newRow("a length that is no number")
            << item(u"Version 1.0.0"_s,
                    element(u"1.0.0"_s) + u"<enclosure url=\"https://u/a.zip\" length=\"lots\"/>"_s)
            << u"1.0.0"_s << true << u"https://u/a.zip"_s << qint64(-1) << u""_s << u""_s;
        QTest::newRow("no enclosure") << item(u"Version 1.0.0"_s, element(u"1.0.0"_s)) << u"1.0.0"_s
                                      << true << u""_s << qint64(-1) << u""_s << u""_s;
        QTest::newRow("version outside every item")
            << element(u"1.0.0"_s) + enclosure(u"https://u/a.zip"_s) << u"1.0.0"_s << false << u""_s
            << qint64(-1) << u""_s << u""_s;
    }
    void itemOfTheOfferedVersion() {
        QFETCH(QString, feed);
        QFETCH(QString, version);
        QFETCH(bool, found);
        QFETCH(QString, url);
        QFETCH(qint64, length);
        QFETCH(QString, fileSignature);
        QFETCH(QString, updateSignature);
        const std::optional<AppcastItem> item = AppcastReader::extractItem(feed, version);
        QCOMPARE(item.has_value(), found);
        if (!item) {
            return;
        }
        QCOMPARE(item->version, version);
        QCOMPARE(item->downloadUrl.value_or(QString()), url);
        QCOMPARE(item->downloadUrl.has_value(), !url.isEmpty());
        QCOMPARE(item->length.value_or(-1), length);
        QCOMPARE(item->fileSignature, fileSignature);
        QCOMPARE(item->updateSignature, updateSignature);
    }
};

QTEST_GUILESS_MAIN(AppcastReaderTest)
#include "tst_AppcastReader.moc"
