// The faults a test can inject into the fake servers, seen from a real client.
#include "core/VirtualClock.h"
#include "fake-servers/FakeServers.h"
#include "support/HttpProbe.h"
#include "support/TestCoro.h"
#include "support/WireSamples.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

using namespace lumetra;
using namespace lumetra::fake;
using test::await;
using test::ProbeReply;
namespace samples = lumetra::test::samples;

namespace {

const QString kPost = QStringLiteral("POST");
const QString kPut = QStringLiteral("PUT");
const QString kSession = QStringLiteral("/lumetra/session/");
const QString kTasks = QStringLiteral("/lumetra/my-tasks/");

} // namespace

class FakeFaultsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        m_servers = std::make_unique<FakeServers>();
        QVERIFY2(m_servers->listen(), qPrintable(m_servers->errorString()));
        m_probe = std::make_unique<test::HttpProbe>();
        m_access = samples::signIn(*m_servers, *m_probe).access;
        m_servers->clearReceived();
    }
    void cleanup() {
        m_probe.reset();
        m_servers.reset();
    }

    void statusFaultAnswersInsteadOfHandling_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("500 without body") << 500 << QByteArray();
        QTest::newRow("503 with detail") << 503 << QByteArray(R"({"detail":"maintenance"})");
        QTest::newRow("401 with detail")
            << 401 << QByteArray(R"({"detail":"Given token not valid for any token type"})");
        QTest::newRow("200 that is no object") << 200 << QByteArray("[]");
    }
    void statusFaultAnswersInsteadOfHandling() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_servers->injectFault(kPost, kSession, Fault::status(status, body), 2);
        for (int attempt = 0; attempt < 2; ++attempt) {
            const ProbeReply reply =
                await(m_probe->post(session(), samples::sessionStart(), m_access));
            QCOMPARE(reply.status, status);
            QCOMPARE(reply.body, body);
        }
        QVERIFY(m_servers->sessions().isEmpty());
        // Spent: the third request is handled again.
        const ProbeReply third = await(m_probe->post(session(), samples::sessionStart(), m_access));
        QCOMPARE(third.status, 201);
        QCOMPARE(m_servers->sessions().size(), 1);
        QList<int> answered;
        for (const ReceivedRequest& r : m_servers->requests(kPost, kSession)) {
            answered << r.status;
        }
        QCOMPARE(answered, (QList<int>{status, status, 201}));
    }

    void cutReplyFailsExactlyOneAttempt() {
        m_servers->injectFault(QString(), kTasks, Fault::cut());
        const ProbeReply cut = await(m_probe->get(tasks(), m_access));
        QCOMPARE(cut.error, QNetworkReply::RemoteHostClosedError);
        QCOMPARE(m_servers->requestCount(QString(), kTasks), 1);
        QCOMPARE(m_servers->requests().first().status, 0);
        const ProbeReply next = await(m_probe->get(tasks(), m_access));
        QCOMPARE(next.error, QNetworkReply::NoError);
        QCOMPARE(next.status, 200);
    }

    void droppedConnectionReachesTheClient() {
        // Qt may re-send a request whose connection closed before any reply, so the drop
        // stays until cleared.
        m_servers->injectFault(kPost, kSession, Fault::drop(), FakeServers::kAlways);
        const ProbeReply dropped =
            await(m_probe->post(session(), samples::sessionStart(), m_access));
        QCOMPARE(dropped.status, 0);
        QCOMPARE(dropped.error, QNetworkReply::RemoteHostClosedError);
        QVERIFY(m_servers->requestCount(kPost, kSession) >= 1);
        QVERIFY(m_servers->sessions().isEmpty());
        m_servers->clearFaults();
        QCOMPARE(await(m_probe->post(session(), samples::sessionStart(), m_access)).status, 201);
    }

    void hangingRequestTimesOutAtTheClient() {
        m_servers->injectFault(QString(), kTasks, Fault::hang());
        m_probe->setTransferTimeoutMs(200);
        const ProbeReply hung = await(m_probe->get(tasks(), m_access));
        QCOMPARE(hung.status, 0);
        QCOMPARE(hung.error, QNetworkReply::OperationCanceledError);
        QCOMPARE(await(m_probe->get(tasks(), m_access)).status, 200);
    }

    // The delayed request is handled at once and answered later; other requests go on.
    void delayedReplyArrivesLateWhileOthersAreServed() {
        constexpr int kDelayMs = 300;
        m_servers->injectFault(kPost, kSession, Fault::delay(kDelayMs));
        QNetworkAccessManager nam;
        QNetworkRequest create{QUrl(session())};
        create.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        create.setRawHeader("Authorization", "Bearer " + m_access.toLatin1());
        QNetworkRequest list{QUrl(tasks())};
        list.setRawHeader("Authorization", "Bearer " + m_access.toLatin1());

        QElapsedTimer elapsed;
        elapsed.start();
        std::unique_ptr<QNetworkReply> slow(
            nam.post(create, QJsonDocument(samples::sessionStart()).toJson()));
        QSignalSpy slowDone(slow.get(), &QNetworkReply::finished);
        QTRY_COMPARE(m_servers->sessions().size(), 1);
        std::unique_ptr<QNetworkReply> fast(nam.get(list));
        QSignalSpy fastDone(fast.get(), &QNetworkReply::finished);
        QVERIFY(fastDone.wait(5000));
        QCOMPARE(fast->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(slowDone.count(), 0);

        QVERIFY(slowDone.wait(5000));
        QVERIFY(elapsed.elapsed() >= kDelayMs);
        QCOMPARE(slow->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
        QCOMPARE(QJsonDocument::fromJson(slow->readAll())[QStringLiteral("session_id")].toInt(),
                 kFirstSessionId);
    }

    void createSessionWithoutIdStillStoresIt() {
        m_servers->injectFault(kPost, kSession, Fault::noSessionId());
        const ProbeReply withoutId =
            await(m_probe->post(session(), samples::sessionStart(), m_access));
        QCOMPARE(withoutId.status, 201);
        QCOMPARE(withoutId.object(), QJsonObject());
        const ProbeReply next = await(m_probe->post(session(), samples::sessionStart(), m_access));
        QCOMPARE(next.object().value(QStringLiteral("session_id")).toInt(), kFirstSessionId + 1);
        // The server made the first session all the same: a client that creates it again
        // leaves an orphan behind, as against the real server.
        QCOMPARE(m_servers->sessions().size(), 2);
    }

    void faultsMatchMethodAndPathAndQueueInOrder() {
        m_servers->injectFault(kPut, kSession, Fault::status(500));
        m_servers->injectFault(QString(), kTasks, Fault::status(502));
        m_servers->injectFault(QString(), kTasks, Fault::status(504));
        QCOMPARE(await(m_probe->post(session(), samples::sessionStart(), m_access)).status, 201);
        const QString id = QString::number(kFirstSessionId);
        QCOMPARE(await(m_probe->put(session(), samples::sessionEnd(id), m_access)).status, 500);
        QCOMPARE(await(m_probe->put(session(), samples::sessionEnd(id), m_access)).status, 200);
        QCOMPARE(await(m_probe->get(tasks(), m_access)).status, 502);
        QCOMPARE(await(m_probe->get(tasks(), m_access)).status, 504);
        QCOMPARE(await(m_probe->get(tasks(), m_access)).status, 200);
    }

    void faultForAnyPathHitsEveryRoleUntilCleared() {
        m_servers->injectFault(QString(), QString(), Fault::status(503), FakeServers::kAlways);
        const QString geo =
            m_servers->geoBaseUrl() + QStringLiteral("/json?fields=city,regionName,country,status");
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(await(m_probe->get(tasks(), m_access)).status, 503);
            QCOMPARE(await(m_probe->get(geo)).status, 503);
        }
        m_servers->clearFaults();
        QCOMPARE(await(m_probe->get(tasks(), m_access)).status, 200);
        QCOMPARE(await(m_probe->get(geo)).status, 200);
        QCOMPARE(m_servers->requestCount(QStringLiteral("GET"), QString()), 8);
    }

    void redirectNamesTheOtherAddress() {
        const QByteArray elsewhere = "http://127.0.0.1:9/lumetra/my-tasks/";
        m_servers->injectFault(QString(), kTasks, Fault::redirect(elsewhere, 307));
        QNetworkAccessManager nam;
        QNetworkRequest request{QUrl(tasks())};
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply(nam.get(request));
        QSignalSpy done(reply.get(), &QNetworkReply::finished);
        QVERIFY(done.wait(5000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 307);
        QCOMPARE(reply->rawHeader("Location"), elsewhere);
        QCOMPARE(m_servers->requests().first().status, 307);
    }

    // More than any reply of the agent may be, and still coming when the client gives up.
    void endlessBodyKeepsComing() {
        constexpr qint64 kEnough = 16 * 1024 * 1024;
        m_servers->injectFault(QString(), kTasks, Fault::endless());
        QNetworkAccessManager nam;
        std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest{QUrl(tasks())}));
        qint64 received = 0;
        QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&] {
            received += reply->readAll().size();
            if (received > kEnough) {
                reply->abort();
            }
        });
        QSignalSpy done(reply.get(), &QNetworkReply::finished);
        QVERIFY(done.wait(20000));
        QVERIFY(received > kEnough);
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        QVERIFY(!reply->header(QNetworkRequest::ContentLengthHeader).isValid());
    }

    // A byte per interval of the servers' own clock: virtual time paces it.
    void trickleDripsOnTheServersClock() {
        VirtualClock clock(1'000'000);
        FakeServerConfig config;
        config.clock = &clock;
        FakeServers servers(config);
        QVERIFY(servers.listen());
        servers.injectFault(QString(), QStringLiteral("/json"), Fault::trickle(1000));
        QNetworkAccessManager nam;
        std::unique_ptr<QNetworkReply> reply(
            nam.get(QNetworkRequest{QUrl(servers.geoBaseUrl() + QStringLiteral("/json"))}));
        QSignalSpy headers(reply.get(), &QNetworkReply::metaDataChanged);
        QVERIFY(headers.wait(5000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        for (int second = 1; second <= 3; ++second) {
            clock.advance(999);
            QTest::qWait(20);
            QCOMPARE(reply->bytesAvailable(), second - 1);
            clock.advance(1);
            QTRY_COMPARE(reply->bytesAvailable(), second);
        }
        QVERIFY(reply->isRunning());
    }

    void malformedJsonOnEveryRole_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("password check")
            << QStringLiteral("account") << kPost << QStringLiteral("/api/mobile-token/") << 200;
        QTest::newRow("tasks") << QStringLiteral("api") << QStringLiteral("GET") << kTasks << 200;
        QTest::newRow("unknown API path") << QStringLiteral("api") << QStringLiteral("GET")
                                          << QStringLiteral("/lumetra/nothing/") << 404;
        QTest::newRow("geolocation")
            << QStringLiteral("geo") << QStringLiteral("GET") << QStringLiteral("/json") << 200;
    }
    void malformedJsonOnEveryRole() {
        QFETCH(QString, role);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        m_servers->injectFault(method, path, Fault::malformed());
        const QString base = role == QStringLiteral("account") ? m_servers->accountBaseUrl()
                             : role == QStringLiteral("geo")   ? m_servers->geoBaseUrl()
                                                               : m_servers->apiBaseUrl();
        const QByteArray body =
            method == kPost
                ? QJsonDocument(
                      QJsonObject{{QStringLiteral("username"), QStringLiteral("demo@lumetra.test")},
                                  {QStringLiteral("password"), QStringLiteral("demo-password")},
                                  {QStringLiteral("app"), QStringLiteral("rari")}})
                      .toJson()
                : QByteArray();
        const QString query = role == QStringLiteral("geo")
                                  ? QStringLiteral("?fields=city,regionName,country,status")
                                  : QString();
        const ProbeReply reply =
            await(m_probe->send(method.toLatin1(), base + path + query, body, m_access));
        QCOMPARE(reply.status, status);
        QVERIFY(!reply.body.isEmpty());
        QJsonParseError error{};
        QJsonDocument::fromJson(reply.body, &error);
        QVERIFY(error.error != QJsonParseError::NoError);
    }

    // The server closes a kept-alive connection just as the client reuses it: the request sent
    // on it gets not a byte back.
    void closedKeepAliveConnectionLosesTheNextRequest() {
        m_servers->injectFault(QString(), kTasks, Fault::closeKeepAlive());
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_servers->port(FakeRole::Api));
        QVERIFY(socket.waitForConnected(5000));
        const QByteArray request = "GET " + kTasks.toLatin1() +
                                   " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                                   m_access.toLatin1() + "\r\n\r\n";
        socket.write(request);
        QByteArray first;
        QTRY_VERIFY_WITH_TIMEOUT((first += socket.readAll()).contains("\r\n\r\n["), 5000);
        QVERIFY(first.startsWith("HTTP/1.1 200"));
        QVERIFY(first.contains("Connection: keep-alive"));
        QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);

        socket.write(request);
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 5000);
        QCOMPARE(socket.readAll(), QByteArray());
        QCOMPARE(m_servers->requestCount(QString(), kTasks), 1);
    }

    void requestHandledSignalsEachAnswer() {
        QSignalSpy handled(m_servers.get(), &FakeServers::requestHandled);
        m_servers->injectFault(QString(), kTasks, Fault::cut());
        await(m_probe->get(tasks(), m_access));
        await(m_probe->get(tasks(), m_access));
        QCOMPARE(handled.count(), 2);
        QCOMPARE(handled.at(0), (QVariantList{QStringLiteral("GET"), kTasks, 0}));
        QCOMPARE(handled.at(1), (QVariantList{QStringLiteral("GET"), kTasks, 200}));
    }

private:
    QString session() const { return m_servers->apiBaseUrl() + kSession; }
    QString tasks() const { return m_servers->apiBaseUrl() + kTasks; }

    std::unique_ptr<FakeServers> m_servers;
    std::unique_ptr<test::HttpProbe> m_probe;
    QString m_access;
};

QTEST_GUILESS_MAIN(FakeFaultsTest)
#include "tst_fake_faults.moc"
