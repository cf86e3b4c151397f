#include "AuthTestData.h"
#include "core/config/AppConfig.h"
#include "support/LogCapture.h"
#include "support/TestCoro.h"

#include <QStandardPaths>
#include <QTest>

using namespace lumetra;
using namespace lumetra::test;

namespace {

const QString kEmail = QStringLiteral("  ann@example.com ");
const QString kPassword = QStringLiteral("pw-S3CRET");

QString accountPost() {
    return QStringLiteral("[AUTH] POST ") + AppConfig::accountBaseUrl() + kPasswordCheck;
}

QString exchangePost() {
    return QStringLiteral("[AUTH] POST ") + AppConfig::apiBaseUrl() + kExchange;
}

// No line may carry the password or any token the servers handed out.
void verifyNoSecretsIn(const QStringList& lines, const QStringList& secrets) {
    for (const QString& line : lines) {
        for (const QString& secret : secrets) {
            QVERIFY2(!line.contains(secret), qPrintable(line));
        }
    }
}

} // namespace

class LoginTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup() { AppConfig::setEnvironment(Environment::production); }

    void signsInStoresAndPublishes() {
        LogCapture log;
        AuthFixture f;
        f.scriptLogin(jsonObject(R"({"access":"acc-S3CRET","refresh":"ref-S3CRET","emp_id":42,
            "full_name":"Ann Lee","company_name":"Acme","settings":{"screenshots_per_hour":12}})"));

        QVERIFY(await(f.controller->login(kEmail, kPassword)));

        const auto& requests = f.transport.requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].baseUrl, AppConfig::accountBaseUrl());
        QCOMPARE(requests[0].path, kPasswordCheck);
        QCOMPARE(
            requests[0].body,
            jsonObject(R"({"username":"ann@example.com","password":"pw-S3CRET","app":"rari"})"));
        QCOMPARE(requests[1].baseUrl, AppConfig::apiBaseUrl());
        QCOMPARE(requests[1].path, kExchange);
        QCOMPARE(requests[1].body, jsonObject(R"({"sso_token":"sso-1"})"));

        QCOMPARE(f.store.journal,
                 (QStringList{
                     QStringLiteral("write access_token"), QStringLiteral("write refresh_token"),
                     QStringLiteral("write employee_id"), QStringLiteral("write full_name"),
                     QStringLiteral("write email"), QStringLiteral("write company_name")}));
        QJsonObject expectedStore = jsonObject(R"({"access_token":"acc-S3CRET",
            "refresh_token":"ref-S3CRET","employee_id":"42","full_name":"Ann Lee",
            "company_name":"Acme"})");
        expectedStore.insert(QStringLiteral("email"), kEmail);
        QCOMPARE(storeOf(f), expectedStore);

        QCOMPARE(holdersOf(f), jsonObject(R"({"accessToken":"acc-S3CRET","apiKey":null,
            "employeeId":"42","companyName":"Acme"})"));
        QCOMPARE(f.holderChanges,
                 (QStringList{QStringLiteral("accessToken"), QStringLiteral("employeeId"),
                              QStringLiteral("companyName")}));
        QCOMPARE(f.preferences.screenshotsPerHour(), std::optional<int>(12));

        const UserModel user{.employeeId = QStringLiteral("42"),
                             .email = kEmail,
                             .fullName = QStringLiteral("Ann Lee"),
                             .accessToken = QStringLiteral("acc-S3CRET"),
                             .refreshToken = QStringLiteral("ref-S3CRET"),
                             .apiKey = std::nullopt,
                             .organizationId = std::nullopt,
                             .avatarUrl = std::nullopt};
        QCOMPARE(f.published.size(), 2);
        QCOMPARE(f.published[0], AuthState(true, std::nullopt, std::nullopt));
        QCOMPARE(f.published[1], AuthState(false, std::nullopt, user));
        QVERIFY(f.controller->isLoggedIn());

        QCOMPARE(log.lines(),
                 (QStringList{accountPost(), exchangePost(), QStringLiteral("[AUTH] status=200"),
                              QStringLiteral("[AUTH] response keys=[access, company_name, emp_id, "
                                             "full_name, refresh, settings]"),
                              QStringLiteral("[AUTH] login OK — emp_id=42 full_name=\"Ann Lee\" "
                                             "company=\"Acme\"")}));
        verifyNoSecretsIn(log.lines(), {QStringLiteral("S3CRET"), QStringLiteral("sso-1")});
    }

    void storesWhatTheExchangeGives_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("store");
        QTest::addColumn<QByteArray>("holders");
        QTest::addColumn<int>("screenshotsPerHour"); // -1: none stored
        QTest::addColumn<QString>("loginLine");

        QTest::newRow("no company, no settings")
            << QByteArray(R"({"access":"a","refresh":"r","emp_id":5,"full_name":"Ann"})")
            << QByteArray(R"({"access_token":"a","refresh_token":"r","employee_id":"5",
                "full_name":"Ann","email":"ann@example.com","company_name":""})")
            << QByteArray(
                   R"({"accessToken":"a","apiKey":null,"employeeId":"5","companyName":null})")
            << -1 << QStringLiteral("emp_id=5 full_name=\"Ann\" company=\"\"");
        QTest::newRow("empty company")
            << QByteArray(R"({"access":"a","refresh":"r","emp_id":5,"full_name":"Ann",
                "company_name":""})")
            << QByteArray(R"({"access_token":"a","refresh_token":"r","employee_id":"5",
                "full_name":"Ann","email":"ann@example.com","company_name":""})")
            << QByteArray(
                   R"({"accessToken":"a","apiKey":null,"employeeId":"5","companyName":null})")
            << -1 << QStringLiteral("emp_id=5 full_name=\"Ann\" company=\"\"");
        QTest::newRow("text employee id")
            << QByteArray(R"({"access":"a","emp_id":"E-7","company_name":"Acme"})")
            << QByteArray(R"({"access_token":"a","employee_id":"E-7","full_name":"",
                "email":"ann@example.com","company_name":"Acme"})")
            << QByteArray(R"({"accessToken":"a","apiKey":null,"employeeId":"E-7",
                "companyName":"Acme"})")
            << -1 << QStringLiteral("emp_id=E-7 full_name=\"\" company=\"Acme\"");
        QTest::newRow("nothing but an access token")
            << QByteArray(R"({"access":"a"})")
            << QByteArray(R"({"access_token":"a","employee_id":"","full_name":"",
                "email":"ann@example.com","company_name":""})")
            << QByteArray(R"({"accessToken":"a","apiKey":null,"employeeId":"","companyName":null})")
            << -1 << QStringLiteral("emp_id= full_name=\"\" company=\"\"");
        QTest::newRow("no access token")
            << QByteArray(R"({"refresh":"r","emp_id":1})")
            << QByteArray(R"({"refresh_token":"r","employee_id":"1","full_name":"",
                "email":"ann@example.com","company_name":""})")
            << QByteArray(
                   R"({"accessToken":null,"apiKey":null,"employeeId":"1","companyName":null})")
            << -1 << QStringLiteral("emp_id=1 full_name=\"\" company=\"\"");
        QTest::newRow("settings without a rate")
            << QByteArray(R"({"access":"a","emp_id":1,"settings":{"other":true}})")
            << QByteArray(R"({"access_token":"a","employee_id":"1","full_name":"",
                "email":"ann@example.com","company_name":""})")
            << QByteArray(
                   R"({"accessToken":"a","apiKey":null,"employeeId":"1","companyName":null})")
            << -1 << QStringLiteral("emp_id=1 full_name=\"\" company=\"\"");
        QTest::newRow("null settings")
            << QByteArray(R"({"access":"a","emp_id":1,"settings":null})")
            << QByteArray(R"({"access_token":"a","employee_id":"1","full_name":"",
                "email":"ann@example.com","company_name":""})")
            << QByteArray(
                   R"({"accessToken":"a","apiKey":null,"employeeId":"1","companyName":null})")
            << -1 << QStringLiteral("emp_id=1 full_name=\"\" company=\"\"");
        QTest::newRow("rate of zero")
            << QByteArray(R"({"access":"a","emp_id":1,"settings":{"screenshots_per_hour":0}})")
            << QByteArray(R"({"access_token":"a","employee_id":"1","full_name":"",
                "email":"ann@example.com","company_name":""})")
            << QByteArray(
                   R"({"accessToken":"a","apiKey":null,"employeeId":"1","companyName":null})")
            << 0 << QStringLiteral("emp_id=1 full_name=\"\" company=\"\"");
        QTest::newRow("real-numbered employee id")
            << QByteArray(R"({"access":"a","emp_id":5.5})")
            << QByteArray(R"({"access_token":"a","employee_id":"5.5","full_name":"",
                "email":"ann@example.com","company_name":""})")
            << QByteArray(R"({"accessToken":"a","apiKey":null,"employeeId":"5.5",
                "companyName":null})")
            << -1 << QStringLiteral("emp_id=5.5 full_name=\"\" company=\"\"");
    }

    void storesWhatTheExchangeGives() {
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, store);
        QFETCH(QByteArray, holders);
        QFETCH(int, screenshotsPerHour);
        QFETCH(QString, loginLine);

        LogCapture log;
        AuthFixture f;
        f.scriptLogin(jsonObject(reply.constData()));
        QVERIFY(await(f.controller->login(QStringLiteral("ann@example.com"), kPassword)));

        // Six writes every time: an absent value is a removal, so nothing stale survives.
        QCOMPARE(f.store.journal.size(), 6);
        QCOMPARE(storeOf(f), jsonObject(store.constData()));
        QCOMPARE(holdersOf(f), jsonObject(holders.constData()));
        QCOMPARE(f.preferences.screenshotsPerHour(),
                 screenshotsPerHour < 0 ? std::nullopt : std::optional<int>(screenshotsPerHour));
        QCOMPARE(log.count(QStringLiteral("[AUTH] login OK — ") + loginLine), 1);
        QCOMPARE(f.controller->state().error(), std::nullopt);
    }

    void failuresEndInAMessage_data() {
        QTest::addColumn<int>("checkStatus");
        QTest::addColumn<QByteArray>("checkBody");
        QTest::addColumn<int>("exchangeStatus"); // -1: never reached
        QTest::addColumn<QByteArray>("exchangeBody");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("lines"); // after the first POST line; "@exchange" = 2nd

        const QString wrong = QStringLiteral("Something went wrong. Please try again.");
        const QString exchange = QStringLiteral("@exchange");
        QTest::newRow("wrong password")
            << 401 << QByteArray("{}") << -1 << QByteArray()
            << QStringLiteral("Invalid email or password.")
            << QStringList{QStringLiteral("[AUTH] type=badResponse status=401"),
                           QStringLiteral("[AUTH] response body={}"),
                           QStringLiteral("[AUTH] extracted error=\"Invalid email or password.\"")};
        QTest::newRow("locked account")
            << 401 << QByteArray(R"({"detail":"Account is locked."})") << -1 << QByteArray()
            << QStringLiteral("Account is locked.")
            << QStringList{
                   QStringLiteral("[AUTH] type=badResponse status=401"),
                   QStringLiteral("[AUTH] response body={\"detail\":\"Account is locked.\"}"),
                   QStringLiteral("[AUTH] extracted error=\"Account is locked.\"")};
        QTest::newRow("no network")
            << 0 << QByteArray() << -1 << QByteArray()
            << QStringLiteral("Unable to reach the server. Please check your internet connection.")
            << QStringList{QStringLiteral("[AUTH] type=connectionError status=null"),
                           QStringLiteral("[AUTH] response body=null"),
                           QStringLiteral("[AUTH] extracted error=\"Unable to reach the server. "
                                          "Please check your internet connection.\"")};
        QTest::newRow("exchange fails on the server")
            << 200 << QByteArray(R"({"token":"t"})") << 500 << QByteArray("Internal Server Error")
            << QStringLiteral("Server error. Please try again later.")
            << QStringList{exchange, QStringLiteral("[AUTH] type=badResponse status=500"),
                           QStringLiteral("[AUTH] response body=Internal Server Error"),
                           QStringLiteral("[AUTH] extracted error=\"Server error. Please try "
                                          "again later.\"")};
        QTest::newRow("exchange with non_field_errors")
            << 200 << QByteArray(R"({"token":"t"})") << 400
            << QByteArray(R"({"non_field_errors":["Token expired."]})")
            << QStringLiteral("[Token expired.]")
            << QStringList{exchange, QStringLiteral("[AUTH] type=badResponse status=400"),
                           QStringLiteral("[AUTH] response body={\"non_field_errors\":"
                                          "[\"Token expired.\"]}"),
                           QStringLiteral("[AUTH] extracted error=\"[Token expired.]\"")};
        QTest::newRow("settings that are not an object")
            << 200 << QByteArray(R"({"token":"t"})") << 200
            << QByteArray(R"({"access":"a","settings":"x"})") << wrong
            << QStringList{exchange, QStringLiteral("[AUTH] status=200"),
                           QStringLiteral("[AUTH] response keys=[access, settings]"),
                           QStringLiteral("[AUTH] login OK — emp_id= full_name=\"\" company=\"\""),
                           QStringLiteral("[AUTH] unexpected error: reply field \"settings\" is "
                                          "not an object")};
        QTest::newRow("rate as text")
            << 200 << QByteArray(R"({"token":"t"})") << 200
            << QByteArray(R"({"access":"a","settings":{"screenshots_per_hour":"6"}})") << wrong
            << QStringList{exchange, QStringLiteral("[AUTH] status=200"),
                           QStringLiteral("[AUTH] response keys=[access, settings]"),
                           QStringLiteral("[AUTH] login OK — emp_id= full_name=\"\" company=\"\""),
                           QStringLiteral("[AUTH] unexpected error: reply field "
                                          "\"screenshots_per_hour\" is not an integer")};
        QTest::newRow("rate with a fraction")
            << 200 << QByteArray(R"({"token":"t"})") << 200
            << QByteArray(R"({"access":"a","settings":{"screenshots_per_hour":6.5}})") << wrong
            << QStringList{exchange, QStringLiteral("[AUTH] status=200"),
                           QStringLiteral("[AUTH] response keys=[access, settings]"),
                           QStringLiteral("[AUTH] login OK — emp_id= full_name=\"\" company=\"\""),
                           QStringLiteral("[AUTH] unexpected error: reply field "
                                          "\"screenshots_per_hour\" is not an integer")};
        QTest::newRow("access token that is a number")
            << 200 << QByteArray(R"({"token":"t"})") << 200 << QByteArray(R"({"access":5})")
            << wrong
            << QStringList{exchange, QStringLiteral("[AUTH] status=200"),
                           QStringLiteral("[AUTH] response keys=[access]"),
                           QStringLiteral("[AUTH] unexpected error: reply field \"access\" is not "
                                          "a text")};
        QTest::newRow("exchange without a body")
            << 200 << QByteArray(R"({"token":"t"})") << 200 << QByteArray() << wrong
            << QStringList{exchange, QStringLiteral("[AUTH] status=200"),
                           QStringLiteral("[AUTH] response keys=null"),
                           QStringLiteral("[AUTH] unexpected error: reply body is not a JSON "
                                          "object")};
        QTest::newRow("password check answers in text")
            << 200 << QByteArray("OK") << -1 << QByteArray() << wrong
            << QStringList{QStringLiteral("[AUTH] unexpected error: reply body is not a JSON "
                                          "object")};
    }

    void failuresEndInAMessage() {
        QFETCH(int, checkStatus);
        QFETCH(QByteArray, checkBody);
        QFETCH(int, exchangeStatus);
        QFETCH(QByteArray, exchangeBody);
        QFETCH(QString, message);
        QFETCH(QStringList, lines);

        LogCapture log;
        AuthFixture f;
        script(f.transport, kPasswordCheck, checkStatus, checkBody);
        if (exchangeStatus >= 0) {
            script(f.transport, kExchange, exchangeStatus, exchangeBody);
        }

        QVERIFY(!await(f.controller->login(kEmail, kPassword)));

        QCOMPARE(f.transport.requests().size(), exchangeStatus >= 0 ? 2 : 1);
        QStringList expected{accountPost()};
        for (const QString& line : lines) {
            expected.append(line == QStringLiteral("@exchange") ? exchangePost() : line);
        }
        QCOMPARE(log.lines(), expected);
        QCOMPARE(f.published.size(), 2);
        QCOMPARE(f.published[0], AuthState(true, std::nullopt, std::nullopt));
        QCOMPARE(f.published[1], AuthState(false, message, std::nullopt));
        QCOMPARE(f.store.journal, QStringList());
        QCOMPARE(f.holderChanges, QStringList());
        QVERIFY(!f.controller->isLoggedIn());
        verifyNoSecretsIn(log.lines(), {kPassword});
    }

    void missingSsoTokenIsSentAsNull() {
        AuthFixture f;
        f.transport.reply(kPasswordCheck, QJsonObject{});
        script(f.transport, kExchange, 401, R"({"detail":"Invalid token."})");

        QVERIFY(!await(f.controller->login(kEmail, kPassword)));

        QCOMPARE(f.transport.requests().at(1).body, jsonObject(R"({"sso_token":null})"));
        QCOMPARE(f.controller->state().error(),
                 std::optional<QString>(QStringLiteral("Invalid token.")));
    }

    void stepsBeforeAFailureStayDone() {
        LogCapture log;
        AuthFixture f;
        f.scriptLogin(
            jsonObject(R"({"access":"a","emp_id":3,"settings":{"screenshots_per_hour":4}})"));
        f.store.failOn(QStringLiteral("write access_token"), SecureStoreError::Reason::failed);

        QVERIFY(!await(f.controller->login(kEmail, kPassword)));

        QCOMPARE(f.preferences.screenshotsPerHour(), std::optional<int>(4));
        QCOMPARE(f.holderChanges, QStringList());
        QCOMPARE(f.controller->state(),
                 AuthState(false, QStringLiteral("Something went wrong. Please try again."),
                           std::nullopt));
        QCOMPARE(log.lines().last(),
                 QStringLiteral("[AUTH] unexpected error: scripted: write access_token"));
    }

    void nextAttemptStartsWithoutTheOldError() {
        AuthFixture f;
        script(f.transport, kPasswordCheck, 401, "{}");
        QVERIFY(!await(f.controller->login(kEmail, kPassword)));
        f.scriptLogin(jsonObject(R"({"access":"a","emp_id":3})"));
        f.published.clear();

        QVERIFY(await(f.controller->login(kEmail, kPassword)));

        QCOMPARE(f.published.size(), 2);
        QCOMPARE(f.published[0].isLoading(), true);
        QCOMPARE(f.published[0].error(), std::nullopt);
        QCOMPARE(f.published[1].error(), std::nullopt);
    }

    void failedReplyIsLoggedWithoutSecrets_data() {
        QTest::addColumn<QJsonValue>("body");
        QTest::addColumn<QString>("logged");

        QTest::newRow("tokens beside the message")
            << decodedBody(R"({"detail":"x","access":"SECRET-1","refresh":"SECRET-2"})")
            << QStringLiteral(R"({"access":"<redacted>","detail":"x","refresh":"<redacted>"})");
        QTest::newRow("nested and in lists")
            << decodedBody(R"({"errors":[{"password":"SECRET-3"}],
                "data":{"token":"SECRET-4","api_key":"SECRET-5","sso_token":"SECRET-6","n":1}})")
            << QStringLiteral(R"({"data":{"api_key":"<redacted>","n":1,"sso_token":"<redacted>",)"
                              R"("token":"<redacted>"},"errors":[{"password":"<redacted>"}]})");
        QTest::newRow("secret that is an object")
            << decodedBody(R"({"Access_Token":{"value":"SECRET-7"}})")
            << QStringLiteral(R"({"Access_Token":"<redacted>"})");
        QTest::newRow("list body") << decodedBody(R"([{"refresh":"SECRET-8"},"x"])")
                                   << QStringLiteral(R"([{"refresh":"<redacted>"},"x"])");
        QTest::newRow("JSON that came as text")
            << QJsonValue(QStringLiteral(R"({"access":"SECRET-9"})"))
            << QStringLiteral(R"({"access":"<redacted>"})");
        QTest::newRow("plain text")
            << QJsonValue(QStringLiteral("Bad Gateway")) << QStringLiteral("Bad Gateway");
        QTest::newRow("text over lines stays one line")
            << QJsonValue(QStringLiteral("<html>\r\n<h1>502</h1>\n</html>"))
            << QStringLiteral(R"(<html>\r\n<h1>502</h1>\n</html>)");
        QTest::newRow("long error page, its start only")
            << QJsonValue(QString(1000, u'x'))
            << QString(300, u'x') + QStringLiteral("… (700 more characters)");
    }

    void failedReplyIsLoggedWithoutSecrets() {
        QFETCH(QJsonValue, body);
        QFETCH(QString, logged);

        LogCapture log;
        AuthFixture f;
        f.transport.reply(kPasswordCheck, jsonObject(R"({"token":"sso-SECRET"})"));
        f.transport.fail(kExchange, HttpError::Kind::badResponse, 400, body);

        QVERIFY(!await(f.controller->login(kEmail, kPassword)));

        QCOMPARE(log.count(QStringLiteral("[AUTH] response body=") + logged), 1);
        verifyNoSecretsIn(log.lines(), {QStringLiteral("SECRET"), kPassword});
    }

    void exchangeGoesToTheCurrentEnvironment() {
        AuthFixture f;
        const QString productionApi = AppConfig::apiBaseUrl();
        const QString account = AppConfig::accountBaseUrl();
        AppConfig::setEnvironment(Environment::qa);
        QVERIFY(AppConfig::apiBaseUrl() != productionApi);
        f.scriptLogin(jsonObject(R"({"access":"a"})"));

        QVERIFY(await(f.controller->login(kEmail, kPassword)));

        QCOMPARE(f.transport.requests().at(0).baseUrl, account);
        QCOMPARE(f.transport.requests().at(1).baseUrl, AppConfig::apiBaseUrl());
    }

    // The sign-in screen may go while a request is out; the late reply must touch nothing.
    void controllerMayGoWhileARequestIsOut_data() {
        QTest::addColumn<QString>("heldPath");
        QTest::newRow("password check") << kPasswordCheck;
        QTest::newRow("token exchange") << kExchange;
    }

    void controllerMayGoWhileARequestIsOut() {
        QFETCH(QString, heldPath);
        AuthFixture f;
        f.scriptLogin(
            jsonObject(R"({"access":"a","emp_id":1,"settings":{"screenshots_per_hour":9}})"));
        f.transport.hold(heldPath);

        QCoro::Task<bool> login = f.controller->login(kEmail, kPassword);
        QCOMPARE(f.transport.paths().last(), heldPath);
        f.controller.reset();
        f.transport.release();

        QVERIFY(!await(std::move(login)));
        QCOMPARE(f.published.size(), 1);
        QCOMPARE(f.store.journal, QStringList());
        QCOMPARE(f.holderChanges, QStringList());
        QCOMPARE(f.preferences.screenshotsPerHour(), std::nullopt);
    }

    // A locked or missing keyring does not stop the sign-in; the employee is told it will not
    // be kept, and the remark stays until the sign-out.
    void signInThatIsNotKeptSaysSo_data() {
        QTest::addColumn<int>("keeping");
        QTest::addColumn<QString>("notice");
        QTest::newRow("kept") << int(SecureStore::Keeping::kept) << QString();
        QTest::newRow("keyring locked")
            << int(SecureStore::Keeping::keyringLocked)
            << QStringLiteral("Signed in for this session only: the desktop keyring is locked, "
                              "so your sign-in will not be kept.");
        QTest::newRow("no keyring")
            << int(SecureStore::Keeping::noKeyring)
            << QStringLiteral("Signed in for this session only: no desktop keyring was found, "
                              "so your sign-in will not be kept.");
    }
    void signInThatIsNotKeptSaysSo() {
        QFETCH(int, keeping);
        QFETCH(QString, notice);
        const std::optional<QString> expected =
            notice.isEmpty() ? std::nullopt : std::optional<QString>(notice);
        AuthFixture f;
        f.store.keepingAnswer = static_cast<SecureStore::Keeping>(keeping);
        f.scriptLogin(jsonObject(R"({"access":"a","refresh":"r","emp_id":7,"full_name":"Ann"})"));

        QVERIFY(await(f.controller->login(kEmail, kPassword)));

        QCOMPARE(f.controller->state().error(), std::nullopt);
        QCOMPARE(f.controller->state().notice(), expected);
        QCOMPARE(f.accessToken.value(), std::optional<QString>(QStringLiteral("a")));
        // A refresh that renames the employee keeps the remark; signing out ends it.
        f.transport.reply(kRefresh, jsonObject(R"({"access":"a1","full_name":"Ann Lee"})"));
        QVERIFY(await(f.controller->refreshToken()));
        QCOMPARE(f.controller->state().user()->fullName, QStringLiteral("Ann Lee"));
        QCOMPARE(f.controller->state().notice(), expected);
        await(f.controller->logout());
        QCOMPARE(f.controller->state(), AuthState());
    }

    void signedInWhenEitherUserOrTokenIsThere() {
        AuthFixture f;
        QVERIFY(!f.controller->isLoggedIn());
        f.accessToken.set(QStringLiteral("a"));
        QVERIFY(f.controller->isLoggedIn());
        f.accessToken.set(std::nullopt);
        f.scriptLogin(jsonObject(R"({"emp_id":1})"));
        QVERIFY(await(f.controller->login(kEmail, kPassword)));
        QVERIFY(!f.accessToken.isSet());
        QVERIFY(f.controller->isLoggedIn());
    }
};

QTEST_GUILESS_MAIN(LoginTest)
#include "tst_login.moc"
