#include "data/api/HttpError.h"
#include "data/api/HttpResponse.h"

#include <QTest>

using namespace lumetra;

class TestRequestOptions final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void url_data();
    void url();
    void headerNamesIgnoreCase();
    void errorText_data();
    void errorText();
};

void TestRequestOptions::url_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    QTest::newRow("host and path") << "https://api.test"
                                   << "/lumetra/sessions/"
                                   << "https://api.test/lumetra/sessions/";
    QTest::newRow("base with trailing slash") << "https://api.test/"
                                              << "/lumetra/x"
                                              << "https://api.test/lumetra/x";
    QTest::newRow("base with a path keeps it") << "https://api.test/v2"
                                               << "/lumetra/x"
                                               << "https://api.test/v2/lumetra/x";
    QTest::newRow("path without slash") << "https://api.test"
                                        << "x"
                                        << "https://api.test/x";
    QTest::newRow("query kept") << "https://api.test:8443"
                                << "/p/?a=1&b=two%20words"
                                << "https://api.test:8443/p/?a=1&b=two%20words";
    QTest::newRow("no base, whole url") << ""
                                        << "http://geo.test/json?fields=city,status"
                                        << "http://geo.test/json?fields=city,status";
    QTest::newRow("whole url wins over base") << "https://api.test"
                                              << "https://files.test/a.zip"
                                              << "https://files.test/a.zip";
}

void TestRequestOptions::url() {
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    RequestOptions options;
    options.baseUrl = QUrl(base);
    options.path = path;
    QCOMPARE(options.url(), QUrl(expected));
}

void TestRequestOptions::headerNamesIgnoreCase() {
    RequestOptions options;
    options.setHeader("Authorization", "Bearer old");
    options.setHeader("authorization", "Bearer new");

    QCOMPARE(options.headers.size(), 1);
    QCOMPARE(options.header("AUTHORIZATION"), QByteArray("Bearer new"));
    QVERIFY(options.hasHeader("Authorization"));
    QVERIFY(!options.hasHeader("X-API-KEY"));
    QCOMPARE(options.header("X-API-KEY"), QByteArray());
}

void TestRequestOptions::errorText_data() {
    QTest::addColumn<HttpError::Kind>("kind");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("expected");

    QTest::newRow("message only") << HttpError::Kind::connectionTimeout << QString()
                                  << "HttpError [connectionTimeout]: No connection";
    QTest::newRow("with its cause")
        << HttpError::Kind::badCertificate << QStringLiteral("The certificate is self-signed")
        << "HttpError [badCertificate]: No connection\nCaused by: The certificate is self-signed";
}

void TestRequestOptions::errorText() {
    QFETCH(HttpError::Kind, kind);
    QFETCH(QString, cause);
    QFETCH(QString, expected);
    const HttpError error(kind, RequestOptions{}, std::nullopt, QStringLiteral("No connection"),
                          cause);
    QCOMPARE(error.toString(), expected);
    QCOMPARE(QString::fromStdString(error.what()), QStringLiteral("No connection"));
}

QTEST_GUILESS_MAIN(TestRequestOptions)
#include "tst_request_options.moc"
