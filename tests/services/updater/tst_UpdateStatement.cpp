// What binds a download to the release it is offered as, and where the updater may fetch it.
#include "fake-servers/FakeServers.h"
#include "fake-servers/UpdatePackages.h"
#include "fake-servers/UpdateSigningKey.h"
#include "services/updater/UpdateStatement.h"
#include "services/updater/UpdateUrlPolicy.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace lumetra;
using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray kFile = "#!/bin/sh\n# a release\nexit 0\n";

QString sign(const QByteArray& text, const QByteArray& key = fake::demoUpdatePrivateKey()) {
    return QString::fromLatin1(fake::signEd25519(text, key).toBase64());
}

} // namespace

class UpdateStatementTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The fake server writes the statement on its own; both must agree to the byte.
    void canonicalTextIsTheServersText() {
        const QByteArray hex = QCryptographicHash::hash(kFile, QCryptographicHash::Sha256).toHex();
        const QByteArray text = UpdateStatement::text(u"1.4.2"_s, kFile.size(), hex);
        QCOMPARE(text, fake::UpdatePackages::statement(u"1.4.2"_s, kFile));
        QCOMPARE(text, "lumetra-update\nversion=1.4.2\nlength=" + QByteArray::number(kFile.size()) +
                           "\nsha256=" + hex + "\n");
    }

    void digestReadsTheFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"update.bin"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kFile);
        file.close();
        const UpdateStatement::FileDigest digest = UpdateStatement::digest(path);
        QVERIFY(digest.error.isEmpty());
        QCOMPARE(digest.length, kFile.size());
        QCOMPARE(digest.sha256Hex,
                 QCryptographicHash::hash(kFile, QCryptographicHash::Sha256).toHex());
        QVERIFY(!UpdateStatement::digest(dir.filePath(u"missing"_s)).error.isEmpty());
    }

    void verify_data() {
        QTest::addColumn<QString>("offered");   // the version the feed offers
        QTest::addColumn<QByteArray>("served"); // the file that arrived
        QTest::addColumn<qint64>("declared");   // the feed's length, -1: none
        QTest::addColumn<QString>("signature"); // lumetra:updateSignature
        QTest::addColumn<QByteArray>("key");    // what the agent trusts
        QTest::addColumn<QString>("error");     // empty: accepted
        const QByteArray trusted = fake::FakeServers::updatePublicKey();
        const QString good = sign(fake::UpdatePackages::statement(u"0.2.0"_s, kFile));
        const qint64 size = kFile.size();
        QTest::newRow("signed release") << u"0.2.0"_s << kFile << size << good << trusted << u""_s;
        QTest::newRow("no length in the feed")
            << u"0.2.0"_s << kFile << qint64(-1) << good << trusted << u""_s;
        QTest::newRow("old build offered as new")
            << u"0.2.0"_s << kFile << size
            << sign(fake::UpdatePackages::statement(u"0.0.9"_s, kFile)) << trusted
            << u"the update is not signed as version 0.2.0 of %1 bytes"_s.arg(size);
        QTest::newRow("a byte changed")
            << u"0.2.0"_s << QByteArray(kFile).replace("exit 0", "exit 1") << size << good
            << trusted << u"the update is not signed as version 0.2.0 of %1 bytes"_s.arg(size);
        QTest::newRow("longer than the feed says")
            << u"0.2.0"_s << kFile + "x" << size << good << trusted
            << u"the download is %1 bytes, not the %2 the update feed names"_s.arg(size + 1).arg(
                   size);
        QTest::newRow("signed by another key")
            << u"0.2.0"_s << kFile << size
            << sign(fake::UpdatePackages::statement(u"0.2.0"_s, kFile), QByteArray(32, 'k'))
            << trusted << u"the update is not signed as version 0.2.0 of %1 bytes"_s.arg(size);
        QTest::newRow("no signature") << u"0.2.0"_s << kFile << size << u""_s << trusted
                                      << u"the update carries no signature of its version"_s;
        QTest::newRow("malformed signature")
            << u"0.2.0"_s << kFile << size << u"bm90IGEgc2lnbmF0dXJl"_s << trusted
            << u"the signature of the update's version is malformed"_s;
        QTest::newRow("no key built in") << u"0.2.0"_s << kFile << size << good << QByteArray()
                                         << u"no update signing key is built into this agent"_s;
    }
    void verify() {
        QFETCH(QString, offered);
        QFETCH(QByteArray, served);
        QFETCH(qint64, declared);
        QFETCH(QString, signature);
        QFETCH(QByteArray, key);
        QFETCH(QString, error);
        const UpdateStatement::FileDigest digest{
            served.size(),
            QCryptographicHash::hash(served, QCryptographicHash::Sha256).toHex(),
            {}};
        const std::optional<qint64> length =
            declared < 0 ? std::nullopt : std::optional<qint64>(declared);
        try {
            UpdateStatement::verify(offered, digest, length, signature, key);
            QVERIFY2(error.isEmpty(), qPrintable(u"accepted, expected: "_s + error));
        } catch (const std::runtime_error& e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
    }

    void urlPolicy_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("loopbackAllowed");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << u"https://cdn.example.com/a.zip"_s << false << true;
        QTest::newRow("https to loopback") << u"https://127.0.0.1:8443/a.zip"_s << false << true;
        QTest::newRow("http to loopback, test build")
            << u"http://127.0.0.1:18483/a.zip"_s << true << true;
        QTest::newRow("http to IPv6 loopback, test build")
            << u"http://[::1]:18483/a.zip"_s << true << true;
        QTest::newRow("http to loopback, release build")
            << u"http://127.0.0.1:18483/a.zip"_s << false << false;
        QTest::newRow("http to a loopback name") << u"http://localhost/a.zip"_s << true << false;
        QTest::newRow("http elsewhere") << u"http://cdn.example.com/a.zip"_s << true << false;
        QTest::newRow("ftp") << u"ftp://cdn.example.com/a.zip"_s << true << false;
        QTest::newRow("file") << u"file:///etc/passwd"_s << true << false;
        QTest::newRow("credentials") << u"https://user:secret@cdn.example.com/a"_s << true << false;
        QTest::newRow("relative") << u"/releases/a.zip"_s << true << false;
        QTest::newRow("empty") << u""_s << true << false;
    }
    void urlPolicy() {
        QFETCH(QString, url);
        QFETCH(bool, loopbackAllowed);
        QFETCH(bool, allowed);
        QCOMPARE(UpdateUrlPolicy::isAllowed(QUrl(url), loopbackAllowed), allowed);
    }

    // These tests are built with the test suite, where the fake servers on this machine count.
    void thisBuildAllowsLoopback() {
        QVERIFY(UpdateUrlPolicy::isAllowed(QUrl(u"http://127.0.0.1:1/x"_s)));
        QVERIFY(!UpdateUrlPolicy::isAllowed(QUrl(u"http://192.168.1.1/x"_s)));
    }
};

QTEST_GUILESS_MAIN(UpdateStatementTest)
#include "tst_UpdateStatement.moc"
