#include "HttpTestSupport.h"
#include "TestCertificates.h"
#include "TlsTestServer.h"
#include "core/VirtualClock.h"
#include "data/api/ApiClient.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QSslError>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace lumetra;

class TestTls final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void certificatesAreVerified_data();
    void certificatesAreVerified();

private:
    QTemporaryDir m_dir;
    QSslConfiguration m_defaultConfiguration;
};

void TestTls::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    QVERIFY2(QSslSocket::supportsSsl(), "this Qt has no TLS backend");
    m_defaultConfiguration = QSslConfiguration::defaultConfiguration();
}

void TestTls::cleanup() {
    QSslConfiguration::setDefaultConfiguration(m_defaultConfiguration);
}

void TestTls::certificatesAreVerified_data() {
    QTest::addColumn<QString>("subjectAltName");
    QTest::addColumn<QString>("notAfter");
    QTest::addColumn<bool>("trusted");
    // The reason Qt gives, or NoError when the request must go through.
    QTest::addColumn<QSslError::SslError>("reason");

    const QString later = QStringLiteral("20491231235959Z");
    const QString ip = QStringLiteral("IP:127.0.0.1");
    QTest::newRow("trusted, right host") << ip << later << true << QSslError::NoError;
    QTest::newRow("self-signed") << ip << later << false << QSslError::SelfSignedCertificate;
    QTest::newRow("wrong host") << QStringLiteral("DNS:other.test") << later << true
                                << QSslError::HostNameMismatch;
    QTest::newRow("expired") << ip << QStringLiteral("20200102000000Z") << true
                             << QSslError::CertificateExpired;
}

void TestTls::certificatesAreVerified() {
    QFETCH(QString, subjectAltName);
    QFETCH(QString, notAfter);
    QFETCH(bool, trusted);
    QFETCH(QSslError::SslError, reason);

    QString failure;
    const test::CertificatePair pair = test::makeSelfSignedCertificate(
        m_dir.filePath(QString::fromUtf8(QTest::currentDataTag())), subjectAltName,
        QStringLiteral("20200101000000Z"), notAfter, &failure);
    QVERIFY2(!pair.certificate.isNull() && !pair.key.isNull(), qPrintable(failure));
    if (trusted) {
        // As if the server's certificate came from an authority the system knows.
        QSslConfiguration configuration = m_defaultConfiguration;
        configuration.addCaCertificate(pair.certificate);
        QSslConfiguration::setDefaultConfiguration(configuration);
    }
    test::TlsTestServer server(pair.certificate, pair.key);
    QVERIFY(server.listen());
    QNetworkAccessManager network;
    VirtualClock clock;
    const QUrl base(QStringLiteral("https://127.0.0.1:%1").arg(server.port()));
    auto client = ApiClient::create(std::nullopt, std::nullopt, {}, network, clock, base);

    auto task = client->get(QStringLiteral("/lumetra/projects/"));
    // Real sockets: the handshake needs the real event loop. A retry would park the request on
    // the virtual clock, which stands still, and this would time out.
    QTRY_VERIFY_WITH_TIMEOUT(task.isReady(), 20'000);
    const std::optional<HttpError> error = test::errorOf(std::move(task));

    QCOMPARE(server.handshakes(), 1);
    QCOMPARE(clock.pendingTimers(), 0);
    if (reason == QSslError::NoError) {
        QVERIFY2(!error, error ? qPrintable(error->toString()) : "");
        QCOMPARE(server.served(), 1);
        return;
    }
    QVERIFY(error);
    QCOMPARE(HttpError::kindName(error->kind()), QStringLiteral("badCertificate"));
    QVERIFY2(error->cause().contains(QSslError(reason).errorString()),
             qPrintable(error->toString()));
    QCOMPARE(server.served(), 0);
}

QTEST_GUILESS_MAIN(TestTls)
#include "tst_tls.moc"
