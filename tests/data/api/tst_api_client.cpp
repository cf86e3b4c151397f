#include "HttpTestSupport.h"
#include "core/VirtualClock.h"
#include "data/api/ApiClient.h"
#include "data/api/interceptors/AuthInterceptor.h"
#include "data/api/interceptors/RetryInterceptor.h"
#include "support/FakeNetworkAccessManager.h"
#include "support/LogCapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <stdexcept>

using namespace lumetra;
using test::FakeNetworkAccessManager;
using test::FakeReply;

namespace {

const QUrl kBase(QStringLiteral("https://api.test"));

std::optional<QString> optionalText(const QString& text) {
    return text.isNull() ? std::nullopt : std::optional<QString>(text);
}

QJsonValue parseJson(const QByteArray& text) {
    return QJsonDocument::fromJson(QByteArray("[") + text + QByteArray("]")).array().first();
}

enum class RefreshOutcome { yieldsNone, throws, tokenStillRejected };

} // namespace

Q_DECLARE_METATYPE(RefreshOutcome)

class TestApiClient final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void requestHeaders_data();
    void requestHeaders();
    void jsonRequestBodies_data();
    void jsonRequestBodies();
    void replyDecoding_data();
    void replyDecoding();
    void statusDecidesSuccess_data();
    void statusDecidesSuccess();

    void expiredTokenIsRefreshedOnceAndKept();
    void failedRefreshLeavesThe401_data();
    void failedRefreshLeavesThe401();
    void a401DuringRefreshIsPassedOnAtOnce();

    void retriesOnlyLostConnections_data();
    void retriesOnlyLostConnections();
    void failuresAfterTheRequestLeftAreNotRetried_data();
    void failuresAfterTheRequestLeftAreNotRetried();
    void retriesWaitTwoFourSixSecondsAndReportTheFirstError();
    void retryThatSucceedsAnswersTheCaller();
    void connectTimeoutAbortsAndIsRetried();
    void receiveTimeoutAbortsAndIsNotRetried();
    void requestOutlivesItsClient_data();
    void requestOutlivesItsClient();

    void logBlocks_data();
    void logBlocks();
    void logNeverShowsSecrets();

private:
    std::shared_ptr<ApiClient> makeClient(std::optional<QString> token = std::nullopt,
                                          std::optional<QString> key = std::nullopt,
                                          ApiClient::RefreshCallback refresh = {});
    // Lets queued replies and resumed coroutines run without moving time.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            m_clock->advance(0);
        }
    }

    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<FakeNetworkAccessManager> m_network;
};

void TestApiClient::init() {
    m_clock = std::make_unique<VirtualClock>(1'000'000);
    m_network = std::make_unique<FakeNetworkAccessManager>();
}

void TestApiClient::cleanup() {
    m_network.reset();
    m_clock.reset();
}

std::shared_ptr<ApiClient> TestApiClient::makeClient(std::optional<QString> token,
                                                     std::optional<QString> key,
                                                     ApiClient::RefreshCallback refresh) {
    return ApiClient::create(std::move(token), std::move(key), std::move(refresh), *m_network,
                             *m_clock, kBase);
}

void TestApiClient::requestHeaders_data() {
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("apiKey");

    QTest::newRow("neither") << QString() << QString();
    QTest::newRow("token only") << QStringLiteral("tok-1") << QString();
    QTest::newRow("key only") << QString() << QStringLiteral("key-1");
    QTest::newRow("both") << QStringLiteral("tok-1") << QStringLiteral("key-1");
}

void TestApiClient::requestHeaders() {
    QFETCH(QString, token);
    QFETCH(QString, apiKey);
    m_network->setScript([](FakeReply& reply, const auto&, int) {
        reply.respondLater(200, QByteArrayLiteral("{}"));
    });
    auto client = makeClient(optionalText(token), optionalText(apiKey));

    test::await(client->get(QStringLiteral("/lumetra/projects/?page=2")));

    QCOMPARE(m_network->count(), 1);
    const auto& sent = m_network->sent().first();
    QCOMPARE(sent.url(), QUrl(QStringLiteral("https://api.test/lumetra/projects/?page=2")));
    QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(sent.header("Accept"), QByteArray("application/json"));
    QCOMPARE(sent.hasHeader("Authorization"), !token.isNull());
    QCOMPARE(sent.hasHeader("X-API-KEY"), !apiKey.isNull());
    if (!token.isNull()) {
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer ") + token.toUtf8());
    }
    if (!apiKey.isNull()) {
        QCOMPARE(sent.header("X-API-KEY"), apiKey.toUtf8());
    }
}

void TestApiClient::jsonRequestBodies_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QJsonValue>("body");

    const QJsonObject session{{QStringLiteral("session_type"), QStringLiteral("WORK")},
                              {QStringLiteral("duration"), 90},
                              {QStringLiteral("note"), QStringLiteral("Zürich \"quoted\"")}};
    QTest::newRow("post object") << QByteArray("POST") << QJsonValue(session);
    QTest::newRow("put object") << QByteArray("PUT") << QJsonValue(session);
    QTest::newRow("post list") << QByteArray("POST")
                               << QJsonValue(QJsonArray{session, QJsonValue::Null});
    QTest::newRow("get has none") << QByteArray("GET") << QJsonValue(QJsonValue::Undefined);
}

void TestApiClient::jsonRequestBodies() {
    QFETCH(QByteArray, method);
    QFETCH(QJsonValue, body);
    m_network->setScript([](FakeReply& reply, const auto&, int) {
        reply.respondLater(201, QByteArrayLiteral("{}"));
    });
    auto client = makeClient();

    const QString path = QStringLiteral("/lumetra/sessions/");
    auto task = method == "POST"  ? client->post(path, body)
                : method == "PUT" ? client->put(path, body)
                                  : client->get(path);
    test::await(std::move(task));

    QCOMPARE(m_network->count(), 1);
    const auto& sent = m_network->sent().first();
    QCOMPARE(sent.method, method);
    if (body.isUndefined()) {
        QVERIFY(sent.body.isEmpty());
    } else {
        QCOMPARE(parseJson(sent.body), body);
    }
}

void TestApiClient::replyDecoding_data() {
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QJsonValue>("expected");

    const QByteArray json = "application/json";
    QTest::newRow("object") << json << QByteArray(R"({"a":1,"b":[true,null]})")
                            << QJsonValue(QJsonObject{
                                   {QStringLiteral("a"), 1},
                                   {QStringLiteral("b"), QJsonArray{true, QJsonValue::Null}}});
    QTest::newRow("charset parameter") << QByteArray("application/json; charset=utf-8")
                                       << QByteArray("[1,2]") << QJsonValue(QJsonArray{1, 2});
    QTest::newRow("problem+json") << QByteArray("application/problem+json")
                                  << QByteArray(R"({"detail":"x"})")
                                  << QJsonValue(QJsonObject{
                                         {QStringLiteral("detail"), QStringLiteral("x")}});
    QTest::newRow("scalar") << json << QByteArray("42") << QJsonValue(42);
    QTest::newRow("empty json is null") << json << QByteArray() << QJsonValue(QJsonValue::Null);
    QTest::newRow("broken json stays text")
        << json << QByteArray("{oops") << QJsonValue(QStringLiteral("{oops"));
    QTest::newRow("plain text") << QByteArray("text/plain") << QByteArray("hello\nworld")
                                << QJsonValue(QStringLiteral("hello\nworld"));
    QTest::newRow("json-looking text without the json type")
        << QByteArray() << QByteArray(R"({"a":1})") << QJsonValue(QStringLiteral(R"({"a":1})"));
}

void TestApiClient::replyDecoding() {
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, raw);
    QFETCH(QJsonValue, expected);
    m_network->setScript(
        [&](FakeReply& reply, const auto&, int) { reply.respondLater(200, raw, contentType); });
    auto client = makeClient();

    const HttpResponse response = test::await(client->get(QStringLiteral("/x")));

    QCOMPARE(response.status, 200);
    QCOMPARE(response.body, expected);
}

void TestApiClient::statusDecidesSuccess_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("success");

    for (int status : {200, 201, 204, 299}) {
        QTest::addRow("%d", status) << status << true;
    }
    for (int status : {300, 400, 401, 404, 500, 503}) {
        QTest::addRow("%d", status) << status << false;
    }
}

void TestApiClient::statusDecidesSuccess() {
    QFETCH(int, status);
    QFETCH(bool, success);
    m_network->setScript([&](FakeReply& reply, const auto&, int) {
        reply.respondLater(status, QByteArrayLiteral(R"({"detail":"said the server"})"));
    });
    // Without a refresh callback a 401 is just another error status.
    auto client = makeClient(QStringLiteral("tok"));

    auto task = client->get(QStringLiteral("/lumetra/sessions/"));
    settle();
    QVERIFY(task.isReady());
    const std::optional<HttpError> error = test::errorOf(std::move(task));

    const QJsonValue body(
        QJsonObject{{QStringLiteral("detail"), QStringLiteral("said the server")}});
    if (success) {
        QVERIFY(!error);
    } else {
        QVERIFY(error);
        QCOMPARE(error->kind(), HttpError::Kind::badResponse);
        QCOMPARE(error->status(), std::optional<int>(status));
        QCOMPARE(error->response()->body, body);
    }
    // An answer is the server's word: nothing is asked twice, however long we wait.
    m_clock->advance(60'000);
    QCOMPARE(m_network->count(), 1);
}

void TestApiClient::expiredTokenIsRefreshedOnceAndKept() {
    m_network->setScript([](FakeReply& reply, const auto& sent, int) {
        if (sent.header("Authorization") == "Bearer new-token") {
            reply.respondLater(200, QByteArrayLiteral(R"({"ok":true})"));
        } else {
            reply.respondLater(401, QByteArrayLiteral(R"({"detail":"Token expired"})"));
        }
    });
    int refreshes = 0;
    auto client = makeClient(QStringLiteral("old-token"), QStringLiteral("key-1"),
                             [&refreshes]() -> QCoro::Task<std::optional<QString>> {
                                 ++refreshes;
                                 co_return QStringLiteral("new-token");
                             });

    const HttpResponse first = test::await(client->get(QStringLiteral("/lumetra/sessions/")));

    QCOMPARE(first.status, 200);
    QCOMPARE(first.body, QJsonValue(QJsonObject{{QStringLiteral("ok"), true}}));
    QCOMPARE(refreshes, 1);
    QCOMPARE(m_network->count(), 2);
    QCOMPARE(m_network->sent()[0].header("Authorization"), QByteArray("Bearer old-token"));
    QCOMPARE(m_network->sent()[1].header("Authorization"), QByteArray("Bearer new-token"));
    QCOMPARE(m_network->sent()[1].header("X-API-KEY"), QByteArray("key-1"));
    QCOMPARE(m_network->sent()[1].url(), m_network->sent()[0].url());
    QVERIFY(!client->authInterceptor().isRefreshing());

    const HttpResponse later = test::await(client->get(QStringLiteral("/lumetra/projects/")));

    QCOMPARE(later.status, 200);
    QCOMPARE(m_network->count(), 3);
    QCOMPARE(m_network->sent()[2].header("Authorization"), QByteArray("Bearer new-token"));
    QCOMPARE(refreshes, 1);
}

void TestApiClient::failedRefreshLeavesThe401_data() {
    QTest::addColumn<RefreshOutcome>("outcome");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("tokenAfter");

    QTest::newRow("refresh yields none") << RefreshOutcome::yieldsNone << 1 << "old-token";
    QTest::newRow("refresh throws") << RefreshOutcome::throws << 1 << "old-token";
    QTest::newRow("new token rejected too")
        << RefreshOutcome::tokenStillRejected << 2 << "new-token";
}

void TestApiClient::failedRefreshLeavesThe401() {
    QFETCH(RefreshOutcome, outcome);
    QFETCH(int, requests);
    QFETCH(QString, tokenAfter);
    m_network->setScript([](FakeReply& reply, const auto&, int number) {
        reply.respondLater(401,
                           QStringLiteral(R"({"detail":"rejected #%1"})").arg(number).toUtf8());
    });
    int refreshes = 0;
    auto client = makeClient(QStringLiteral("old-token"), std::nullopt,
                             [&refreshes, outcome]() -> QCoro::Task<std::optional<QString>> {
                                 ++refreshes;
                                 if (outcome == RefreshOutcome::throws) {
                                     throw std::runtime_error("credential store unavailable");
                                 }
                                 co_return outcome == RefreshOutcome::yieldsNone
                                     ? std::nullopt
                                     : std::optional<QString>(QStringLiteral("new-token"));
                             });

    auto task = client->get(QStringLiteral("/lumetra/sessions/"));
    settle();
    QVERIFY(task.isReady());
    const std::optional<HttpError> error = test::errorOf(std::move(task));

    QVERIFY(error);
    QCOMPARE(error->kind(), HttpError::Kind::badResponse);
    QCOMPARE(error->status(), std::optional<int>(401));
    // The caller hears the first rejection, not the re-send's.
    QCOMPARE(error->response()->body.toObject().value(QStringLiteral("detail")).toString(),
             QStringLiteral("rejected #1"));
    QCOMPARE(error->request().header("Authorization"), QByteArray("Bearer old-token"));
    QCOMPARE(refreshes, 1);
    QVERIFY(!client->authInterceptor().isRefreshing());
    QCOMPARE(client->authInterceptor().accessToken(), std::optional<QString>(tokenAfter));
    m_clock->advance(60'000);
    QCOMPARE(m_network->count(), requests);
}

void TestApiClient::a401DuringRefreshIsPassedOnAtOnce() {
    m_network->setScript([](FakeReply& reply, const auto& sent, int) {
        if (sent.header("Authorization") == "Bearer new-token") {
            reply.respondLater(200, QByteArrayLiteral(R"({"ok":true})"));
        } else {
            reply.respondLater(401, QByteArrayLiteral(R"({"detail":"Token expired"})"));
        }
    });
    int refreshes = 0;
    VirtualClock& clock = *m_clock;
    auto client = makeClient(QStringLiteral("old-token"), std::nullopt,
                             [&refreshes, &clock]() -> QCoro::Task<std::optional<QString>> {
                                 ++refreshes;
                                 co_await clock.sleep(5'000, nullptr);
                                 co_return QStringLiteral("new-token");
                             });

    auto first = client->get(QStringLiteral("/lumetra/sessions/"));
    auto second = client->get(QStringLiteral("/lumetra/projects/"));
    settle();

    QVERIFY(client->authInterceptor().isRefreshing());
    QVERIFY(!first.isReady());
    QVERIFY2(second.isReady(), "the second 401 must not wait for the refresh");
    const std::optional<HttpError> error = test::errorOf(std::move(second));
    QVERIFY(error);
    QCOMPARE(error->status(), std::optional<int>(401));

    m_clock->advance(5'000);
    settle();

    QVERIFY(first.isReady());
    QCOMPARE(test::await(std::move(first)).status, 200);
    QCOMPARE(refreshes, 1);
    QCOMPARE(m_network->count(), 3);
    QVERIFY(!client->authInterceptor().isRefreshing());
}

void TestApiClient::retriesOnlyLostConnections_data() {
    QTest::addColumn<QNetworkReply::NetworkError>("failure");
    QTest::addColumn<HttpError::Kind>("kind");
    QTest::addColumn<int>("attempts");

    using E = QNetworkReply::NetworkError;
    using K = HttpError::Kind;
    QTest::newRow("refused") << E::ConnectionRefusedError << K::connectionError << 4;
    QTest::newRow("host not found") << E::HostNotFoundError << K::connectionError << 4;
    QTest::newRow("closed") << E::RemoteHostClosedError << K::connectionError << 4;
    QTest::newRow("timed out") << E::TimeoutError << K::connectionTimeout << 4;
    QTest::newRow("handshake") << E::SslHandshakeFailedError << K::badCertificate << 1;
    QTest::newRow("cancelled") << E::OperationCanceledError << K::cancelled << 1;
    QTest::newRow("protocol") << E::ProtocolFailure << K::unknown << 1;
}

void TestApiClient::retriesOnlyLostConnections() {
    QFETCH(QNetworkReply::NetworkError, failure);
    QFETCH(HttpError::Kind, kind);
    QFETCH(int, attempts);
    m_network->setScript([&](FakeReply& reply, const auto&, int number) {
        reply.failLater(failure, QStringLiteral("failure #%1").arg(number));
    });
    auto client = makeClient();

    auto task = client->get(QStringLiteral("/lumetra/sessions/"));
    settle();
    for (const qint64 wait : {2'000, 4'000, 6'000}) {
        m_clock->advance(wait);
        settle();
    }

    QVERIFY(task.isReady());
    QCOMPARE(m_network->count(), attempts);
    const std::optional<HttpError> error = test::errorOf(std::move(task));
    QVERIFY(error);
    QCOMPARE(error->kind(), kind);
    QCOMPARE(error->message(), QStringLiteral("failure #1"));
    QVERIFY(!error->response());
}

void TestApiClient::failuresAfterTheRequestLeftAreNotRetried_data() {
    QTest::addColumn<QNetworkReply::NetworkError>("failure");
    QTest::addColumn<bool>("viaUploadProgress");

    using E = QNetworkReply::NetworkError;
    QTest::newRow("closed after the request was written") << E::RemoteHostClosedError << false;
    QTest::newRow("closed while the body was going out") << E::RemoteHostClosedError << true;
    QTest::newRow("manager could not send it again") << E::ContentReSendError << false;
    QTest::newRow("timed out after the request was written") << E::TimeoutError << false;
}

void TestApiClient::failuresAfterTheRequestLeftAreNotRetried() {
    QFETCH(QNetworkReply::NetworkError, failure);
    QFETCH(bool, viaUploadProgress);
    m_network->setScript([&](FakeReply& reply, const auto&, int number) {
        QMetaObject::invokeMethod(
            &reply,
            [&reply, failure, number, viaUploadProgress] {
                if (viaUploadProgress) {
                    reply.sendUploadProgress(10, 100);
                } else {
                    reply.sendRequestSent();
                }
                reply.failNow(failure, QStringLiteral("failure #%1").arg(number));
            },
            Qt::QueuedConnection);
    });
    auto client = makeClient();

    auto task =
        client->post(QStringLiteral("/lumetra/session/"), QJsonObject{{QStringLiteral("a"), 1}});
    settle();
    for (const qint64 wait : {2'000, 4'000, 6'000}) {
        m_clock->advance(wait);
        settle();
    }

    QVERIFY(task.isReady());
    QCOMPARE(m_network->count(), 1);
    const std::optional<HttpError> error = test::errorOf(std::move(task));
    QVERIFY(error);
    QVERIFY(error->requestSent());
    QVERIFY(error->outcomeUnknown());
    QCOMPARE(error->message(), QStringLiteral("failure #1"));
}

void TestApiClient::retriesWaitTwoFourSixSecondsAndReportTheFirstError() {
    m_network->setScript([](FakeReply& reply, const auto&, int number) {
        reply.failLater(QNetworkReply::ConnectionRefusedError,
                        QStringLiteral("refused #%1").arg(number));
    });
    auto client = makeClient(QStringLiteral("tok"));

    auto task = client->get(QStringLiteral("/lumetra/sessions/"));
    settle();
    QCOMPARE(m_network->count(), 1);
    for (const qint64 wait : {2'000, 4'000, 6'000}) {
        const int before = m_network->count();
        m_clock->advance(wait - 1);
        QCOMPARE(m_network->count(), before);
        m_clock->advance(1);
        QCOMPARE(m_network->count(), before + 1);
    }
    settle();

    QVERIFY(task.isReady());
    const std::optional<HttpError> error = test::errorOf(std::move(task));
    QVERIFY(error);
    QCOMPARE(error->kind(), HttpError::Kind::connectionError);
    QCOMPARE(error->message(), QStringLiteral("refused #1"));
    // Each re-send passed the request hooks again.
    for (const auto& sent : m_network->sent()) {
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer tok"));
    }
    m_clock->advance(60'000);
    QCOMPARE(m_network->count(), 4);
}

void TestApiClient::retryThatSucceedsAnswersTheCaller() {
    m_network->setScript([](FakeReply& reply, const auto&, int number) {
        if (number == 1) {
            reply.failLater(QNetworkReply::ConnectionRefusedError, QStringLiteral("refused"));
        } else {
            reply.respondLater(200, QByteArrayLiteral(R"({"id":7})"));
        }
    });
    auto client = makeClient();

    auto task = client->post(QStringLiteral("/lumetra/sessions/"), QJsonObject{});
    m_clock->advance(2'000);
    settle();

    QVERIFY(task.isReady());
    QCOMPARE(test::await(std::move(task)).body, QJsonValue(QJsonObject{{QStringLiteral("id"), 7}}));
    QCOMPARE(m_network->count(), 2);
}

void TestApiClient::connectTimeoutAbortsAndIsRetried() {
    // The server never answers: 30 s per attempt, waits of 2, 4 and 6 s between them.
    auto client = makeClient();

    auto task = client->get(QStringLiteral("/lumetra/sessions/"));
    settle();
    const qint64 attemptStarts[] = {0, 32'000, 66'000, 102'000};
    qint64 elapsed = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        m_clock->advance(attemptStarts[attempt] - elapsed);
        elapsed = attemptStarts[attempt];
        QCOMPARE(m_network->count(), attempt + 1);
        m_clock->advance(29'999);
        QVERIFY(!m_network->sent()[attempt].reply->wasAborted());
        m_clock->advance(1);
        elapsed += 30'000;
        QVERIFY(m_network->sent()[attempt].reply->wasAborted());
    }
    settle();

    QCOMPARE(elapsed, 132'000);
    QVERIFY(task.isReady());
    const std::optional<HttpError> error = test::errorOf(std::move(task));
    QVERIFY(error);
    QCOMPARE(error->kind(), HttpError::Kind::connectionTimeout);
    QCOMPARE(m_network->count(), 4);
}

void TestApiClient::receiveTimeoutAbortsAndIsNotRetried() {
    // Headers and a first byte arrive, then the server falls silent for good. The server has
    // the request and may have acted on it: the caller hears of the time-out, nothing is re-sent.
    m_network->setScript([](FakeReply& reply, const auto&, int) {
        QMetaObject::invokeMethod(
            &reply,
            [&reply] {
                reply.sendHeaders(200);
                reply.sendBytes(QByteArrayLiteral("{"));
            },
            Qt::QueuedConnection);
    });
    auto client = makeClient();

    auto task = client->get(QStringLiteral("/lumetra/sessions/"));
    settle();
    QCOMPARE(m_network->count(), 1);
    m_clock->advance(59'999);
    QVERIFY(!m_network->sent()[0].reply->wasAborted());
    m_clock->advance(1);
    QVERIFY(m_network->sent()[0].reply->wasAborted());
    settle();

    QVERIFY(task.isReady());
    const std::optional<HttpError> error = test::errorOf(std::move(task));
    QVERIFY(error);
    QCOMPARE(error->kind(), HttpError::Kind::receiveTimeout);
    QVERIFY(error->outcomeUnknown());
    m_clock->advance(RetryInterceptor::delayMs(0) + RetryInterceptor::delayMs(1) +
                     RetryInterceptor::delayMs(2));
    settle();
    QCOMPARE(m_network->count(), 1);
}

void TestApiClient::requestOutlivesItsClient_data() {
    QTest::addColumn<bool>("releaseDuringRetryWait");
    QTest::newRow("released before the reply") << false;
    QTest::newRow("released during the retry wait") << true;
}

void TestApiClient::requestOutlivesItsClient() {
    QFETCH(bool, releaseDuringRetryWait);
    m_network->setScript([](FakeReply& reply, const auto&, int number) {
        if (number == 1) {
            reply.failLater(QNetworkReply::ConnectionRefusedError, QStringLiteral("refused"));
        } else {
            reply.respondLater(200, QByteArrayLiteral(R"({"ok":true})"));
        }
    });
    auto client = makeClient(QStringLiteral("tok"));
    std::weak_ptr<ApiClient> watch = client;

    auto task = client->get(QStringLiteral("/lumetra/sessions/"));
    if (releaseDuringRetryWait) {
        settle();
    }
    // As when a new token makes the registry build a new client.
    client.reset();
    QVERIFY(!watch.expired());
    m_clock->advance(2'000);
    settle();

    QVERIFY(task.isReady());
    QCOMPARE(test::await(std::move(task)).status, 200);
    QVERIFY(watch.expired());
}

void TestApiClient::logBlocks_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("expected");

    const QString uri = QStringLiteral("uri: https://api.test/lumetra/x?page=1");
    const QString request = QStringLiteral("*** Request ***");
    const QString response = QStringLiteral("*** Response ***");
    const QString failure = QStringLiteral("*** Error ***");
    const QString path = QStringLiteral("/lumetra/x?page=1");

    QTest::newRow("json reply") << path << 200 << QByteArray("application/json")
                                << QByteArray(R"({ "a" : 1 })")
                                << QStringList{request,  uri, {},
                                               response, uri, QStringLiteral(R"({"a":1})"),
                                               {}};
    // A reply cannot write lines that look like the agent's own.
    QTest::newRow("text reply, its line breaks escaped")
        << path << 200 << QByteArray("text/plain") << QByteArray("first\r\n[Sync] second")
        << QStringList{request, uri, {}, response, uri, QStringLiteral("first\\r\\n[Sync] second"),
                       {}};
    QTest::newRow("long reply, its start only")
        << path << 200 << QByteArray("text/plain") << QByteArray(400, 'x')
        << QStringList{request, uri,
                       {},      response,
                       uri,     QString(300, u'x') + QStringLiteral("… (100 more characters)"),
                       {}};
    QTest::newRow("error status with its reply")
        << path << 500 << QByteArray("text/plain") << QByteArray("it broke")
        << QStringList{
               request,
               uri,
               {},
               failure,
               uri,
               QStringLiteral("HttpError [badResponse]: The server replied with status 500"),
               QStringLiteral("Caused by: Server replied with status 500"),
               response,
               uri,
               QStringLiteral("it broke"),
               {}};
    QTest::newRow("failure without a reply")
        << path << 0 << QByteArray() << QByteArray("Protocol broke")
        << QStringList{request, uri, {},
                       failure, uri, QStringLiteral("HttpError [unknown]: Protocol broke"),
                       {}};
    const QString tokenUri = QStringLiteral("uri: https://api.test/lumetra/token/refresh/");
    QTest::newRow("token reply withheld")
        << QStringLiteral("/lumetra/token/refresh/") << 200 << QByteArray("application/json")
        << QByteArray(R"({"access":"abc"})")
        << QStringList{request,  tokenUri,
                       {},       response,
                       tokenUri, QStringLiteral("(reply text withheld: it carries credentials)"),
                       {}};
}

void TestApiClient::logBlocks() {
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, expected);
    m_network->setScript([&](FakeReply& fake, const auto&, int) {
        if (status == 0) {
            fake.failLater(QNetworkReply::ProtocolFailure, QString::fromUtf8(reply));
        } else {
            fake.respondLater(status, reply, contentType);
        }
    });
    auto client = makeClient(QStringLiteral("tok"), QStringLiteral("key"));
    test::LogCapture log;

    auto task = client->get(path);
    settle();
    QVERIFY(task.isReady());
    test::errorOf(std::move(task));

    QCOMPARE(log.lines(), expected);
}

void TestApiClient::logNeverShowsSecrets() {
    const QString oldToken = QStringLiteral("old-secret-token");
    const QString newToken = QStringLiteral("new-secret-token");
    const QString apiKey = QStringLiteral("secret-api-key");
    const QString password = QStringLiteral("secret-password");
    m_network->setScript([&](FakeReply& reply, const auto& sent, int) {
        if (sent.url().path().endsWith(QStringLiteral("/fail/"))) {
            reply.respondLater(400, QByteArrayLiteral(R"({"detail":"bad"})"));
        } else if (sent.header("Authorization") == "Bearer " + newToken.toUtf8()) {
            reply.respondLater(200, QByteArrayLiteral(R"({"ok":true})"));
        } else {
            reply.respondLater(401, QByteArrayLiteral(R"({"detail":"expired"})"));
        }
    });
    auto client = makeClient(oldToken, apiKey,
                             [&]() -> QCoro::Task<std::optional<QString>> { co_return newToken; });
    test::LogCapture log;

    const QJsonObject body{{QStringLiteral("password"), password}};
    test::await(client->post(QStringLiteral("/lumetra/sessions/"), body));
    test::errorOf(client->put(QStringLiteral("/lumetra/fail/"), body));

    const QStringList lines = log.lines();
    QVERIFY(lines.contains(QStringLiteral("*** Error ***")));
    QCOMPARE(lines.count(QStringLiteral("*** Request ***")), 3);
    for (const QString& line : lines) {
        for (const QString& secret : {oldToken, newToken, apiKey, password}) {
            QVERIFY2(!line.contains(secret), qPrintable(line));
        }
        QVERIFY2(!line.contains(QStringLiteral("Bearer")), qPrintable(line));
    }
}

QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_api_client.moc"
