#include "HttpTestSupport.h"
#include "core/VirtualClock.h"
#include "data/api/PlainHttpClient.h"
#include "support/FakeNetworkAccessManager.h"
#include "support/LogCapture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace lumetra;
using test::FakeNetworkAccessManager;
using test::FakeReply;

namespace {

struct Step {
    qint64 atMs;
    QString action;
};

// "5000:headers 14000:bytes 30000:finish" → steps of a reply's life on the clock.
QList<Step> parseScript(const QString& script) {
    QList<Step> steps;
    for (const QString& item : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char(':'));
        steps.append({parts[0].toLongLong(), parts[1]});
    }
    return steps;
}

} // namespace

class TestPlainHttpClient final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void sendsOnlyTheJsonContentType();
    void wholeUrlWithoutBaseUrl();
    void failuresAreHttpErrorsAndNeverRetried_data();
    void failuresAreHttpErrorsAndNeverRetried();
    void nothingIsLogged();
    void timeouts_data();
    void timeouts();
    void requestOutlivesItsClient();

private:
    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<FakeNetworkAccessManager> m_network;
};

void TestPlainHttpClient::init() {
    m_clock = std::make_unique<VirtualClock>(5'000'000);
    m_network = std::make_unique<FakeNetworkAccessManager>();
}

void TestPlainHttpClient::cleanup() {
    m_network.reset();
    m_clock.reset();
}

void TestPlainHttpClient::sendsOnlyTheJsonContentType() {
    m_network->setScript([](FakeReply& reply, const auto&, int) {
        reply.respondLater(200, QByteArrayLiteral(R"({"token":"sso"})"));
    });
    PlainHttpClient client(*m_network, QUrl(QStringLiteral("https://accounts.test")));
    const QJsonObject body{{QStringLiteral("username"), QStringLiteral("ann@example.com")},
                           {QStringLiteral("password"), QStringLiteral("pw")}};

    const HttpResponse response =
        test::await(client.post(QStringLiteral("/api/mobile-token/"), body));

    QCOMPARE(response.body,
             QJsonValue(QJsonObject{{QStringLiteral("token"), QStringLiteral("sso")}}));
    QCOMPARE(m_network->count(), 1);
    const auto& sent = m_network->sent().first();
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.url(), QUrl(QStringLiteral("https://accounts.test/api/mobile-token/")));
    // The length is set by hand for a body that cannot be rewound; the wire carries it anyway.
    QCOMPARE(sent.request.rawHeaderList(),
             (QList<QByteArray>{QByteArray("Content-Type"), QByteArray("Content-Length")}));
    QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(sent.header("Content-Length"), QByteArray::number(sent.body.size()));
    QCOMPARE(QJsonDocument::fromJson(sent.body).object(), body);
}

void TestPlainHttpClient::wholeUrlWithoutBaseUrl() {
    m_network->setScript([](FakeReply& reply, const auto&, int) {
        reply.respondLater(200, QByteArrayLiteral(R"({"status":"success","city":"Graz"})"),
                           QByteArrayLiteral("application/json; charset=utf-8"));
    });
    PlainHttpClient client(*m_network);
    const QString url =
        QStringLiteral("http://geo.test/json?fields=city,regionName,country,status");

    const HttpResponse response = test::await(client.get(url));

    QCOMPARE(m_network->sent().first().url(), QUrl(url));
    // A GET has no body to describe: the geolocation service gets no header of this client's.
    QCOMPARE(m_network->sent().first().request.rawHeaderList(), QList<QByteArray>());
    QCOMPARE(response.body.toObject().value(QStringLiteral("city")).toString(),
             QStringLiteral("Graz"));
}

void TestPlainHttpClient::failuresAreHttpErrorsAndNeverRetried_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QNetworkReply::NetworkError>("failure");
    QTest::addColumn<HttpError::Kind>("kind");

    QTest::newRow("wrong password")
        << 401 << QNetworkReply::NoError << HttpError::Kind::badResponse;
    QTest::newRow("server error") << 500 << QNetworkReply::NoError << HttpError::Kind::badResponse;
    QTest::newRow("no network") << 0 << QNetworkReply::HostNotFoundError
                                << HttpError::Kind::connectionError;
    QTest::newRow("timed out") << 0 << QNetworkReply::TimeoutError
                               << HttpError::Kind::connectionTimeout;
}

void TestPlainHttpClient::failuresAreHttpErrorsAndNeverRetried() {
    QFETCH(int, status);
    QFETCH(QNetworkReply::NetworkError, failure);
    QFETCH(HttpError::Kind, kind);
    m_network->setScript([&](FakeReply& reply, const auto&, int) {
        if (status) {
            reply.respondLater(status, QByteArrayLiteral(R"({"detail":"Nope"})"));
        } else {
            reply.failLater(failure, QStringLiteral("no way through"));
        }
    });
    PlainHttpClient client(*m_network, QUrl(QStringLiteral("https://api.test")));

    auto task = client.post(QStringLiteral("/lumetra/token/sso-exchange/"), QJsonObject{});
    m_clock->advance(0);
    QVERIFY(task.isReady());
    const std::optional<HttpError> error = test::errorOf(std::move(task));

    QVERIFY(error);
    QCOMPARE(error->kind(), kind);
    if (status) {
        QCOMPARE(error->status(), std::optional<int>(status));
        QCOMPARE(error->response()->body.toObject().value(QStringLiteral("detail")).toString(),
                 QStringLiteral("Nope"));
    } else {
        QVERIFY(!error->response());
    }
    m_clock->advance(60'000);
    QCOMPARE(m_network->count(), 1);
}

void TestPlainHttpClient::nothingIsLogged() {
    m_network->setScript([](FakeReply& reply, const auto&, int number) {
        if (number == 1) {
            reply.respondLater(200, QByteArrayLiteral(R"({"access":"a","refresh":"r"})"));
        } else {
            reply.respondLater(401, QByteArrayLiteral(R"({"detail":"expired"})"));
        }
    });
    PlainHttpClient client(*m_network, QUrl(QStringLiteral("https://api.test")));
    test::LogCapture log;

    test::await(client.post(QStringLiteral("/lumetra/token/refresh/"), QJsonObject{}));
    QVERIFY(test::errorOf(client.post(QStringLiteral("/lumetra/token/refresh/"), QJsonObject{})));

    QCOMPARE(log.lines(), QStringList());
}

void TestPlainHttpClient::timeouts_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<qint64>("doneAtMs");
    QTest::addColumn<QString>("outcome");

    // The geolocation call's limits: 10 s to connect, then 10 s between bytes.
    QTest::newRow("silent server")
        << QString() << qint64(10'000) << QStringLiteral("connectionTimeout");
    QTest::newRow("headers, then silence")
        << QStringLiteral("4000:headers") << qint64(14'000) << QStringLiteral("receiveTimeout");
    QTest::newRow("each byte restarts the wait")
        << QStringLiteral("4000:headers 13000:bytes 22000:bytes") << qint64(32'000)
        << QStringLiteral("receiveTimeout");
    QTest::newRow("slow but steady reply completes")
        << QStringLiteral("9000:headers 18000:bytes 27000:bytes 30000:finish") << qint64(30'000)
        << QStringLiteral("ok");
    QTest::newRow("upload under way counts as connected")
        << QStringLiteral("9500:upload 19000:upload") << qint64(29'000)
        << QStringLiteral("receiveTimeout");
}

void TestPlainHttpClient::timeouts() {
    QFETCH(QString, script);
    QFETCH(qint64, doneAtMs);
    QFETCH(QString, outcome);
    VirtualClock& clock = *m_clock;
    const QList<Step> steps = parseScript(script);
    m_network->setScript([&](FakeReply& reply, const auto&, int) {
        for (const Step& step : steps) {
            clock.singleShot(step.atMs, &reply, [&reply, action = step.action] {
                if (action == QStringLiteral("headers")) {
                    reply.sendHeaders(200);
                    reply.sendBytes(QByteArrayLiteral("[1"));
                } else if (action == QStringLiteral("bytes")) {
                    reply.sendBytes(QByteArrayLiteral(",1"));
                } else if (action == QStringLiteral("upload")) {
                    reply.sendUploadProgress(1024, 4096);
                } else {
                    reply.sendBytes(QByteArrayLiteral("]"));
                    reply.finishNow();
                }
            });
        }
    });
    PlainHttpClient client(*m_network);
    client.setLimits({.connectMs = 10'000, .receiveMs = 10'000}, clock);

    auto task = client.post(QStringLiteral("http://geo.test/json"), QJsonObject{});
    m_clock->advance(doneAtMs - 1);
    QVERIFY(!task.isReady());
    m_clock->advance(1);
    QVERIFY(task.isReady());

    const std::optional<HttpError> error = test::errorOf(std::move(task));
    if (outcome == QStringLiteral("ok")) {
        QVERIFY(!error);
        QVERIFY(!m_network->sent().first().reply->wasAborted());
    } else {
        QVERIFY(error);
        QCOMPARE(HttpError::kindName(error->kind()), outcome);
        QVERIFY(m_network->sent().first().reply->wasAborted());
    }
    QCOMPARE(m_clock->pendingTimers(), 0);
}

void TestPlainHttpClient::requestOutlivesItsClient() {
    VirtualClock& clock = *m_clock;
    m_network->setScript([&clock](FakeReply& reply, const auto&, int) {
        clock.singleShot(1'000, &reply, [&reply] {
            reply.sendHeaders(200);
            reply.sendBytes(QByteArrayLiteral(R"({"city":"Linz"})"));
            reply.finishNow();
        });
    });
    auto client = std::make_unique<PlainHttpClient>(*m_network);
    client->setLimits({.connectMs = 10'000, .receiveMs = 10'000}, clock);

    auto task = client->get(QStringLiteral("http://geo.test/json"));
    client.reset();
    m_clock->advance(1'000);

    QVERIFY(task.isReady());
    QCOMPARE(test::await(std::move(task)).body.toObject().value(QStringLiteral("city")).toString(),
             QStringLiteral("Linz"));
}

QTEST_GUILESS_MAIN(TestPlainHttpClient)
#include "tst_plain_http_client.moc"
