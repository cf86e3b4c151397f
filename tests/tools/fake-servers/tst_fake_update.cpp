// The fake update server's releases and its hostile faults, seen from a real client.
#include "core/VirtualClock.h"
#include "fake-servers/FakeServers.h"
#include "fake-servers/UpdatePackages.h"
#include "platform/Ed25519Signature.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>

using namespace lumetra;
using namespace lumetra::fake;
using namespace Qt::Literals::StringLiterals;
using UpdateFault = UpdateFeed::Fault;

Q_DECLARE_METATYPE(UpdateFeed::Fault)

namespace {

// What a client saw of one reply: its head, and the body that came before it gave up.
struct Seen {
    int status = 0;
    QByteArray location;
    qint64 length = -1; // no Content-Length
    QByteArray body;
};

// Asks as the updater does (its headers, no redirect followed) and waits until the reply ends
// or, when headOnly, until its head is in.
Seen fetch(QNetworkAccessManager& network, const QString& url, bool headOnly) {
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Cache-Control", "no-cache, no-store, must-revalidate");
    request.setRawHeader("Pragma", "no-cache");
    request.setRawHeader("Expires", "0");
    request.setRawHeader("User-Agent", "LumetraAgent-Updater/1.0");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = network.get(request);
    bool head = false;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&head] { head = true; });
    QElapsedTimer real;
    real.start();
    while (!reply->isFinished() && !(headOnly && head) && real.elapsed() < 10'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    Seen seen;
    seen.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    seen.location = reply->rawHeader("Location");
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    seen.length = length.isValid() ? length.toLongLong() : -1;
    seen.body = reply->readAll();
    reply->abort();
    reply->deleteLater();
    return seen;
}

QString feedPath() {
    return u"/releases/agent/linux/appcast.xml?nocache=1"_s;
}

QString enclosureAttribute(const QString& feed, const QString& name) {
    const QRegularExpression re(u"<enclosure url=\"[^\"]*Lumetra-0\\.2\\.0[^>]*?\\s"_s +
                                QRegularExpression::escape(name) + u"=\"([^\"]*)\""_s);
    return re.match(feed).captured(1);
}

bool signedAs(const QString& version, const QByteArray& file, const QString& signature) {
    return Ed25519Signature::verify(UpdatePackages::statement(version, file),
                                    QByteArray::fromBase64(signature.toLatin1()),
                                    FakeServers::updatePublicKey());
}

} // namespace

class FakeUpdateTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachFaultHasItsWireForm_data() {
        QTest::addColumn<UpdateFault>("fault");
        QTest::newRow("none") << UpdateFault::None;
        QTest::newRow("rollback") << UpdateFault::Rollback;
        QTest::newRow("version-line-break") << UpdateFault::VersionLineBreak;
        QTest::newRow("endless") << UpdateFault::EndlessDownload;
        QTest::newRow("trickle") << UpdateFault::TrickleDownload;
        QTest::newRow("redirect") << UpdateFault::RedirectDownload;
        QTest::newRow("http-links") << UpdateFault::PlainHttpLinks;
        QTest::newRow("unsigned-zip") << UpdateFault::UnsignedZip;
    }
    void eachFaultHasItsWireForm() {
        QFETCH(UpdateFault, fault);
        // The standalone program knows the fault by the row's name.
        UpdateFault parsed = UpdateFault::None;
        QVERIFY(parseUpdateFault(QString::fromLatin1(QTest::currentDataTag()), parsed));
        QCOMPARE(parsed, fault);

        VirtualClock clock(1'700'000'000'000);
        FakeServerConfig config;
        config.clock = &clock;
        config.update.fault = fault;
        FakeServers servers(config);
        QVERIFY(servers.listen());
        QNetworkAccessManager network;
        const QString base = servers.updateBaseUrl();

        const Seen feedReply = fetch(network, base + feedPath(), false);
        QCOMPARE(feedReply.status, 200);
        const QString feed = QString::fromUtf8(feedReply.body);
        static const QRegularExpression enclosureUrl(
            u"<enclosure url=\"([^\"]*Lumetra-0\\.2\\.0[^\"]*)\""_s);
        const QString url = enclosureUrl.match(feed).captured(1);
        QVERIFY2(!url.isEmpty(), qPrintable(feed));
        const QString filePath = QUrl(url).path();
        const QString updateSignature = enclosureAttribute(feed, u"lumetra:updateSignature"_s);
        const qint64 declared = enclosureAttribute(feed, u"length"_s).toLongLong();

        switch (fault) {
        case UpdateFault::None:
        case UpdateFault::Rollback: {
            QVERIFY(url.startsWith(base));
            const Seen file = fetch(network, url, false);
            QCOMPARE(file.status, 200);
            QCOMPARE(file.body.size(), declared);
            QVERIFY(feed.contains(u"<sparkle:version>0.2.0</sparkle:version>"_s));
            // A release is signed as what it is: the rollback as the old 0.0.9 it really is.
            const QString really = fault == UpdateFault::None ? u"0.2.0"_s : u"0.0.9"_s;
            QVERIFY(signedAs(really, file.body, updateSignature));
            QCOMPARE(signedAs(u"0.2.0"_s, file.body, updateSignature), fault == UpdateFault::None);
            QVERIFY(!enclosureAttribute(feed, u"sparkle:edSignature"_s).isEmpty());
            break;
        }
        case UpdateFault::VersionLineBreak:
            QVERIFY(feed.contains(
                u"<sparkle:version>0.2.0\n[Updater] Update installed</sparkle:version>"_s));
            break;
        case UpdateFault::EndlessDownload: {
            const Seen file = fetch(network, url, true);
            QCOMPARE(file.status, 200);
            QCOMPARE(file.length, qint64(-1));
            break;
        }
        case UpdateFault::TrickleDownload: {
            const Seen head = fetch(network, url, true);
            QCOMPARE(head.status, 200);
            // The true length, but the bytes follow the server's clock, one per interval.
            QCOMPARE(head.length, declared);
            QCOMPARE(head.body.size(), 0);
            break;
        }
        case UpdateFault::RedirectDownload: {
            const Seen moved = fetch(network, url, false);
            QCOMPARE(moved.status, 302);
            QCOMPARE(QString::fromUtf8(moved.location), config.update.redirectBaseUrl + filePath);
            break;
        }
        case UpdateFault::PlainHttpLinks:
            QVERIFY2(url.startsWith(u"http://updates.lumetra.invalid/"_s), qPrintable(url));
            QVERIFY(feed.contains(u"<sparkle:releaseNotesLink>http://updates.lumetra.invalid/"_s));
            break;
        case UpdateFault::UnsignedZip: {
            QVERIFY(url.endsWith(u".zip"_s));
            QVERIFY(updateSignature.isEmpty());
            QVERIFY(enclosureAttribute(feed, u"sparkle:edSignature"_s).isEmpty());
            const Seen file = fetch(network, url, false);
            QVERIFY(file.body.startsWith("PK"));
            break;
        }
        default:
            QFAIL("no expectation for this fault");
        }
        QVERIFY2(servers.violations().isEmpty(), qPrintable(servers.violations().value(0).detail));
    }

    // A trickle goes on as the servers' clock does, a byte per interval.
    void trickleFollowsTheServersClock() {
        VirtualClock clock(1'700'000'000'000);
        FakeServerConfig config;
        config.clock = &clock;
        config.update.fault = UpdateFault::TrickleDownload;
        config.update.payload = UpdateFeed::Payload::AppImage;
        FakeServers servers(config);
        QVERIFY(servers.listen());
        QNetworkAccessManager network;
        QNetworkRequest request{
            QUrl(servers.updateBaseUrl() + u"/releases/agent/files/Lumetra-0.2.0.AppImage"_s)};
        request.setRawHeader("Cache-Control", "no-cache, no-store, must-revalidate");
        request.setRawHeader("Pragma", "no-cache");
        request.setRawHeader("Expires", "0");
        request.setRawHeader("User-Agent", "LumetraAgent-Updater/1.0");
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        QByteArray body;
        connect(reply.get(), &QNetworkReply::readyRead, this,
                [&body, &reply] { body += reply->readAll(); });
        QTRY_VERIFY(servers.requestCount(u"GET"_s, reply->url().path()) == 1);
        QTest::qWait(50);
        QCOMPARE(body.size(), 0);
        for (int minute = 1; minute <= 3; ++minute) {
            clock.advance(config.update.trickleIntervalMs);
            QTRY_COMPARE(body.size(), minute);
        }
        QCOMPARE(body, UpdatePackages::newAgent(u"0.2.0"_s).left(3));
        reply->abort();
    }
};

QTEST_GUILESS_MAIN(FakeUpdateTest)
#include "tst_fake_update.moc"
