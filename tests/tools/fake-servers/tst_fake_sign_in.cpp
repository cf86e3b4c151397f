// Sign-in, refresh and token expiry of the fake servers, over real sockets.
#include "core/VirtualClock.h"
#include "fake-servers/FakeServers.h"
#include "support/HttpProbe.h"
#include "support/LogCapture.h"
#include "support/TestCoro.h"
#include "support/WireSamples.h"

#include <QJsonArray>
#include <QTest>

using namespace lumetra;
using namespace lumetra::fake;
using test::await;
using test::ProbeReply;

namespace {

constexpr qint64 kLifetimeMs = 15 * 60 * 1000;

QJsonObject credentials(const QString& user, const QString& password) {
    return QJsonObject{{QStringLiteral("username"), user},
                       {QStringLiteral("password"), password},
                       {QStringLiteral("app"), QStringLiteral("rari")}};
}

} // namespace

class FakeSignInTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        m_clock = std::make_unique<VirtualClock>(1'741'000'000'000);
        FakeServerConfig config;
        config.clock = m_clock.get();
        config.accessTokenLifetimeMs = kLifetimeMs;
        m_servers = std::make_unique<FakeServers>(config);
        QVERIFY2(m_servers->listen(), qPrintable(m_servers->errorString()));
        m_probe = std::make_unique<test::HttpProbe>();
    }
    void cleanup() {
        m_probe.reset();
        m_servers.reset();
    }

    void signInChainGivesIdentityAndWorkingTokens() {
        const ProbeReply sso = await(m_probe->post(
            account(QStringLiteral("/api/mobile-token/")),
            credentials(QStringLiteral("demo@lumetra.test"), QStringLiteral("demo-password"))));
        QCOMPARE(sso.status, 200);
        const QString ssoToken = sso.object().value(QStringLiteral("token")).toString();
        QVERIFY(!ssoToken.isEmpty());

        const QJsonObject body{{QStringLiteral("sso_token"), ssoToken}};
        const ProbeReply exchange = await(m_probe->post(api("/lumetra/token/sso-exchange/"), body));
        QCOMPARE(exchange.status, 200);
        const QJsonObject reply = exchange.object();
        QCOMPARE(reply.value(QStringLiteral("emp_id")).toInt(), 1001);
        QCOMPARE(reply.value(QStringLiteral("full_name")).toString(), QStringLiteral("Dana Demo"));
        QCOMPARE(reply.value(QStringLiteral("company_name")).toString(),
                 QStringLiteral("Lumetra Demo Company"));
        QCOMPARE(
            reply.value(QStringLiteral("settings"))[QStringLiteral("screenshots_per_hour")].toInt(),
            6);
        const QString access = reply.value(QStringLiteral("access")).toString();
        const QString refresh = reply.value(QStringLiteral("refresh")).toString();
        QVERIFY(!access.isEmpty());
        QVERIFY(!refresh.isEmpty());
        QVERIFY(access != refresh && access != ssoToken);

        QCOMPARE(await(m_probe->get(api("/lumetra/my-tasks/"), access)).status, 200);
        // The single-sign-on token is good for one exchange only.
        const ProbeReply again = await(m_probe->post(api("/lumetra/token/sso-exchange/"), body));
        QCOMPARE(again.status, 401);
        QVERIFY(!again.detail().isEmpty());
        QVERIFY(m_servers->violations().isEmpty());
    }

    void wrongCredentialsAreRefused_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong password")
            << QStringLiteral("demo@lumetra.test") << QStringLiteral("guess");
        QTest::newRow("unknown user")
            << QStringLiteral("nobody@lumetra.test") << QStringLiteral("demo-password");
        QTest::newRow("password of another case")
            << QStringLiteral("demo@lumetra.test") << QStringLiteral("Demo-Password");
    }
    void wrongCredentialsAreRefused() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        const ProbeReply reply = await(m_probe->post(account(QStringLiteral("/api/mobile-token/")),
                                                     credentials(user, password)));
        QCOMPARE(reply.status, 400);
        QCOMPARE(reply.object(),
                 (QJsonObject{
                     {QStringLiteral("non_field_errors"),
                      QJsonArray{QStringLiteral("Unable to log in with provided credentials.")}}}));
        QVERIFY(m_servers->violations().isEmpty());
    }

    void configuredPasswordIsTheOneChecked() {
        m_servers->config().company.password = QStringLiteral("s3cret");
        const auto url = account(QStringLiteral("/api/mobile-token/"));
        const ProbeReply old =
            await(m_probe->post(url, credentials(QStringLiteral("demo@lumetra.test"),
                                                 QStringLiteral("demo-password"))));
        const ProbeReply current = await(m_probe->post(
            url, credentials(QStringLiteral("demo@lumetra.test"), QStringLiteral("s3cret"))));
        QCOMPARE(old.status, 400);
        QCOMPARE(current.status, 200);
    }

    void refreshGivesNewAccessAndIdentity() {
        const auto tokens = test::samples::signIn(*m_servers, *m_probe);
        const QJsonObject body{{QStringLiteral("refresh"), tokens.refresh}};
        const ProbeReply reply = await(m_probe->post(api("/lumetra/token/refresh/"), body));
        QCOMPARE(reply.status, 200);
        const QJsonObject json = reply.object();
        const QString access = json.value(QStringLiteral("access")).toString();
        QVERIFY(!access.isEmpty());
        QVERIFY(access != tokens.access);
        QCOMPARE(json.value(QStringLiteral("full_name")).toString(), QStringLiteral("Dana Demo"));
        QCOMPARE(json.value(QStringLiteral("email")).toString(),
                 QStringLiteral("demo@lumetra.test"));
        QCOMPARE(json.value(QStringLiteral("company_name")).toString(),
                 QStringLiteral("Lumetra Demo Company"));
        QCOMPARE(await(m_probe->get(api("/lumetra/session/sync/"), access)).status, 200);
    }

    void badRefreshTokenIsRefused_data() {
        QTest::addColumn<bool>("revoke");
        QTest::newRow("unknown token") << false;
        QTest::newRow("revoked token") << true;
    }
    void badRefreshTokenIsRefused() {
        QFETCH(bool, revoke);
        const auto tokens = test::samples::signIn(*m_servers, *m_probe);
        QString refresh = QStringLiteral("not-a-token");
        if (revoke) {
            refresh = tokens.refresh;
            m_servers->revokeRefreshTokens();
        }
        const QJsonObject body{{QStringLiteral("refresh"), refresh}};
        const ProbeReply reply = await(m_probe->post(api("/lumetra/token/refresh/"), body));
        QCOMPARE(reply.status, 401);
        QVERIFY(!reply.detail().isEmpty());
        QVERIFY(reply.object().value(QStringLiteral("access")).isUndefined());
    }

    // The access token works until its lifetime is up by the fake's clock, not a moment longer.
    void bearerIsCheckedOnEveryApiPath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("bearer"); // "valid", "none" or a literal token
        QTest::addColumn<qint64>("advanceMs");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail");
        const QString notValid = QStringLiteral("Given token not valid for any token type");
        const QString tasks = QStringLiteral("/lumetra/my-tasks/");
        const QString sync = QStringLiteral("/lumetra/session/sync/");
        const QString valid = QStringLiteral("valid");
        QTest::newRow("fresh token") << tasks << valid << qint64(0) << 200 << QString();
        QTest::newRow("last millisecond") << sync << valid << kLifetimeMs - 1 << 200 << QString();
        QTest::newRow("expired") << tasks << valid << kLifetimeMs << 401 << notValid;
        QTest::newRow("long expired") << sync << valid << 10 * kLifetimeMs << 401 << notValid;
        QTest::newRow("unknown token")
            << tasks << QStringLiteral("forged") << qint64(0) << 401 << notValid;
        QTest::newRow("no header")
            << sync << QStringLiteral("none") << qint64(0) << 401
            << QStringLiteral("Authentication credentials were not provided.");
    }
    void bearerIsCheckedOnEveryApiPath() {
        QFETCH(QString, path);
        QFETCH(QString, bearer);
        QFETCH(qint64, advanceMs);
        QFETCH(int, status);
        QFETCH(QString, detail);
        const auto tokens = test::samples::signIn(*m_servers, *m_probe);
        m_clock->advance(advanceMs);
        const QString token = bearer == QStringLiteral("valid")  ? tokens.access
                              : bearer == QStringLiteral("none") ? QString()
                                                                 : bearer;
        const ProbeReply reply = await(m_probe->get(m_servers->apiBaseUrl() + path, token));
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.detail(), detail);
    }

    void expiredTokenRecoversThroughRefresh() {
        const auto tokens = test::samples::signIn(*m_servers, *m_probe);
        m_clock->advance(kLifetimeMs);
        QCOMPARE(await(m_probe->get(api("/lumetra/my-tasks/"), tokens.access)).status, 401);
        const QJsonObject body{{QStringLiteral("refresh"), tokens.refresh}};
        const ProbeReply refreshed = await(m_probe->post(api("/lumetra/token/refresh/"), body));
        const QString access = refreshed.object().value(QStringLiteral("access")).toString();
        QCOMPARE(await(m_probe->get(api("/lumetra/my-tasks/"), access)).status, 200);
        // The new token has a lifetime of its own, counted from the refresh.
        m_clock->advance(kLifetimeMs - 1);
        QCOMPARE(await(m_probe->get(api("/lumetra/my-tasks/"), access)).status, 200);
    }

    void expireAccessTokensRejectsTokensAlreadyHandedOut() {
        const auto tokens = test::samples::signIn(*m_servers, *m_probe);
        m_servers->expireAccessTokens();
        QCOMPARE(await(m_probe->get(api("/lumetra/my-tasks/"), tokens.access)).status, 401);
        const auto later = test::samples::signIn(*m_servers, *m_probe);
        QCOMPARE(await(m_probe->get(api("/lumetra/my-tasks/"), later.access)).status, 200);
    }

    void lifetimeSetAtRunTimeAppliesToNewTokens() {
        m_servers->setAccessTokenLifetimeMs(2000);
        const auto tokens = test::samples::signIn(*m_servers, *m_probe);
        m_clock->advance(2000);
        QCOMPARE(await(m_probe->get(api("/lumetra/my-tasks/"), tokens.access)).status, 401);
    }

    void requestLogNamesPathsButNoSecret() {
        m_servers->config().logRequests = true;
        test::LogCapture log;
        const auto tokens = test::samples::signIn(*m_servers, *m_probe);
        const QJsonObject body{{QStringLiteral("refresh"), tokens.refresh}};
        await(m_probe->post(api("/lumetra/token/refresh/"), body));
        // A malformed body is logged with its fault, still without its values.
        const QJsonObject badLogin{
            {QStringLiteral("username"), QStringLiteral("demo@lumetra.test")},
            {QStringLiteral("password"), QStringLiteral("demo-password")},
            {QStringLiteral("app"), 7}};
        await(m_probe->post(account(QStringLiteral("/api/mobile-token/")), badLogin));

        QVERIFY(log.contains(QStringLiteral("[FakeServers] api POST /lumetra/token/refresh/ 200")));
        QVERIFY(log.contains(QStringLiteral(
            "[FakeServers] malformed POST /api/mobile-token/: \"app\" must be \"rari\"")));
        const QString ssoToken = m_servers->requests()
                                     .at(1)
                                     .request.json()
                                     .value(QStringLiteral("sso_token"))
                                     .toString();
        QVERIFY(!ssoToken.isEmpty());
        for (const QString& line : log.lines()) {
            for (const QString& secret :
                 {tokens.access, tokens.refresh, ssoToken, QStringLiteral("demo-password")}) {
                QVERIFY2(!line.contains(secret), qPrintable(line));
            }
        }
    }

private:
    QString account(const QString& path) const { return m_servers->accountBaseUrl() + path; }
    QString api(const char* path) const {
        return m_servers->apiBaseUrl() + QString::fromLatin1(path);
    }

    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<FakeServers> m_servers;
    std::unique_ptr<test::HttpProbe> m_probe;
};

QTEST_GUILESS_MAIN(FakeSignInTest)
#include "tst_fake_sign_in.moc"
