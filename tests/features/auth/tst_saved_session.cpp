#include "AuthTestData.h"
#include "support/LogCapture.h"
#include "support/TestCoro.h"

#include <QStandardPaths>
#include <QTest>

using namespace lumetra;
using namespace lumetra::test;

namespace {

void seedStore(AuthFixture& f, const QByteArray& json) {
    const QJsonObject values = jsonObject(json.constData());
    for (auto it = values.begin(); it != values.end(); ++it) {
        f.store.seed(it.key(), it.value().toString());
    }
}

// Signs in as employee 7, "Ann" of "Acme", with tokens a0 and r0.
void signIn(AuthFixture& f) {
    f.scriptLogin(jsonObject(
        R"({"access":"a0","refresh":"r0","emp_id":7,"full_name":"Ann","company_name":"Acme"})"));
    QVERIFY(await(f.controller->login(QStringLiteral("ann@x"), QStringLiteral("pw"))));
    f.store.journal.clear();
    f.holderChanges.clear();
    f.published.clear();
}

} // namespace

class SavedSessionTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void restore_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("refreshStatus"); // -1: nothing scripted
        QTest::addColumn<QByteArray>("refreshReply");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QByteArray>("holders");
        QTest::addColumn<QByteArray>("user");

        const QByteArray noHolders =
            R"({"accessToken":null,"apiKey":null,"employeeId":null,"companyName":null})";
        QTest::newRow("nothing stored")
            << QByteArray("{}") << -1 << QByteArray() << 0 << noHolders << QByteArray("null");
        QTest::newRow("token without employee id")
            << QByteArray(R"({"access_token":"a","full_name":"Ann"})") << -1 << QByteArray() << 0
            << noHolders << QByteArray("null");
        QTest::newRow("employee id without token")
            << QByteArray(R"({"employee_id":"7","full_name":"Ann"})") << -1 << QByteArray() << 0
            << noHolders << QByteArray("null");
        QTest::newRow("complete")
            << QByteArray(R"({"access_token":"a","employee_id":"7","full_name":"Ann",
                "email":"ann@x","company_name":"Acme","api_key":"k","refresh_token":"r"})")
            << -1 << QByteArray() << 0
            << QByteArray(R"({"accessToken":"a","apiKey":"k","employeeId":"7",
                "companyName":"Acme"})")
            << QByteArray(R"({"employeeId":"7","email":"ann@x","fullName":"Ann",
                "accessToken":"a","apiKey":"k"})");
        QTest::newRow("empty company")
            << QByteArray(R"({"access_token":"a","employee_id":"7","full_name":"Ann",
                "company_name":""})")
            << -1 << QByteArray() << 0
            << QByteArray(R"({"accessToken":"a","apiKey":null,"employeeId":"7",
                "companyName":null})")
            << QByteArray(R"({"employeeId":"7","email":"","fullName":"Ann","accessToken":"a"})");
        QTest::newRow("empty employee id still counts")
            << QByteArray(R"({"access_token":"a","employee_id":"","full_name":"Ann"})") << -1
            << QByteArray() << 0 << QByteArray(R"({"accessToken":"a","apiKey":null,"employeeId":"",
                "companyName":null})")
            << QByteArray(R"({"employeeId":"","email":"","fullName":"Ann","accessToken":"a"})");
        // The user keeps the token read at the start; the holder has the new one.
        QTest::newRow("no name: one refresh fills it in")
            << QByteArray(R"({"access_token":"a","employee_id":"7","email":"ann@x",
                "refresh_token":"r"})")
            << 200 << QByteArray(R"({"access":"a2","full_name":"Ann Lee","company_name":"Acme"})")
            << 1 << QByteArray(R"({"accessToken":"a2","apiKey":null,"employeeId":"7",
                "companyName":"Acme"})")
            << QByteArray(R"({"employeeId":"7","email":"ann@x","fullName":"Ann Lee",
                "accessToken":"a"})");
        QTest::newRow("empty name: one refresh fills it in")
            << QByteArray(R"({"access_token":"a","employee_id":"7","full_name":"",
                "refresh_token":"r"})")
            << 200 << QByteArray(R"({"access":"a2","full_name":"Ann Lee"})") << 1
            << QByteArray(R"({"accessToken":"a2","apiKey":null,"employeeId":"7",
                "companyName":null})")
            << QByteArray(R"({"employeeId":"7","email":"","fullName":"Ann Lee",
                "accessToken":"a"})");
        QTest::newRow("no name, no refresh token: no request")
            << QByteArray(R"({"access_token":"a","employee_id":"7","company_name":"Acme"})") << -1
            << QByteArray() << 0 << QByteArray(R"({"accessToken":"a","apiKey":null,"employeeId":"7",
                "companyName":"Acme"})")
            << QByteArray(R"({"employeeId":"7","email":"","fullName":"","accessToken":"a"})");
        QTest::newRow("no name, refresh rejected: restored anyway")
            << QByteArray(R"({"access_token":"a","employee_id":"7","refresh_token":"r",
                "api_key":"k"})")
            << 401 << QByteArray(R"({"detail":"Token is invalid or expired"})") << 1
            << QByteArray(R"({"accessToken":"a","apiKey":"k","employeeId":"7",
                "companyName":null})")
            << QByteArray(R"({"employeeId":"7","email":"","fullName":"","accessToken":"a",
                "apiKey":"k"})");
    }

    void restore() {
        QFETCH(QByteArray, stored);
        QFETCH(int, refreshStatus);
        QFETCH(QByteArray, refreshReply);
        QFETCH(int, requests);
        QFETCH(QByteArray, holders);
        QFETCH(QByteArray, user);

        LogCapture log;
        AuthFixture f;
        seedStore(f, stored);
        if (refreshStatus >= 0) {
            script(f.transport, kRefresh, refreshStatus, refreshReply);
        }

        await(f.controller->loadSavedSession());

        QCOMPARE(f.transport.requests().size(), requests);
        if (requests > 0) {
            QCOMPARE(f.transport.requests().at(0).body, jsonObject(R"({"refresh":"r"})"));
        }
        QCOMPARE(holdersOf(f), jsonObject(holders.constData()));
        QCOMPARE(userOf(f), expectedUser(user));
        QCOMPARE(f.controller->state().isLoading(), false);
        QCOMPARE(f.controller->isLoggedIn(), user != "null");
        // Restoring and refreshing say nothing.
        QCOMPARE(log.lines(), QStringList());
    }

    void restoreFailureLeavesTheStateAlone() {
        LogCapture log;
        AuthFixture f;
        f.store.failOn(QStringLiteral("read access_token"), SecureStoreError::Reason::failed);

        await(f.controller->loadSavedSession());

        QCOMPARE(f.published.size(), 0);
        QCOMPARE(f.holderChanges, QStringList());
        QCOMPARE(log.lines(), QStringList{QStringLiteral(
                                  "[AUTH] Could not restore the saved sign-in: scripted: read "
                                  "access_token")});
    }

    void restoreFailureAfterTheTokenSignsNobodyIn() {
        LogCapture log;
        AuthFixture f;
        seedStore(f, R"({"access_token":"a","employee_id":"7","full_name":"Ann"})");
        f.store.failOn(QStringLiteral("read email"), SecureStoreError::Reason::unavailable);

        await(f.controller->loadSavedSession());

        QVERIFY(!f.controller->isLoggedIn());
        QCOMPARE(f.accessToken.value(), std::nullopt);
        QCOMPARE(f.employeeId.value(), std::nullopt);
        QCOMPARE(f.apiKey.value(), std::nullopt);
        QCOMPARE(f.published.size(), 0);
        QCOMPARE(log.lines(), QStringList{QStringLiteral(
                                  "[AUTH] Could not restore the saved sign-in: scripted: read "
                                  "email")});
    }

    void controllerMayGoWhileRestoring() {
        AuthFixture f;
        seedStore(f, R"({"access_token":"a","employee_id":"7","refresh_token":"r"})");
        f.transport.reply(kRefresh, jsonObject(R"({"access":"a2","full_name":"Ann"})"));
        f.transport.hold(kRefresh);

        QCoro::Task<void> restore = f.controller->loadSavedSession();
        QCOMPARE(f.transport.requests().size(), 1);
        f.controller.reset();
        f.transport.release();
        await(std::move(restore));

        // What happened before the request stays; nothing after it happens.
        QCOMPARE(f.holderChanges,
                 (QStringList{QStringLiteral("accessToken"), QStringLiteral("employeeId")}));
        QCOMPARE(f.stored(QStringLiteral("access_token")),
                 std::optional<QString>(QStringLiteral("a")));
    }

    void refresh_data() {
        QTest::addColumn<bool>("signedIn"); // as employee 7, "Ann", "ann@x", "Acme", a0/r0
        QTest::addColumn<QByteArray>("seed");
        QTest::addColumn<int>("status"); // -1: nothing scripted
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("journal");
        QTest::addColumn<QByteArray>("holders");
        QTest::addColumn<QByteArray>("user"); // "same": unchanged

        const QByteArray signedInHolders =
            R"({"accessToken":"a0","apiKey":null,"employeeId":"7","companyName":"Acme"})";
        const QString readRefresh = QStringLiteral("read refresh_token");
        const QString writeAccess = QStringLiteral("write access_token");
        QTest::newRow("no refresh token: no request")
            << false << QByteArray("{}") << -1 << QByteArray() << false << QStringList{readRefresh}
            << QByteArray(R"({"accessToken":null,"apiKey":null,"employeeId":null,
                "companyName":null})")
            << QByteArray("same");
        QTest::newRow("reply without access")
            << true << QByteArray("{}") << 200 << QByteArray(R"({"full_name":"X"})") << false
            << QStringList{readRefresh} << signedInHolders << QByteArray("same");
        QTest::newRow("access only: the user stays")
            << true << QByteArray("{}") << 200 << QByteArray(R"({"access":"a1"})") << true
            << QStringList{readRefresh, writeAccess}
            << QByteArray(R"({"accessToken":"a1","apiKey":null,"employeeId":"7",
                "companyName":"Acme"})")
            << QByteArray("same");
        QTest::newRow("new identity")
            << true << QByteArray(R"({"api_key":"k"})") << 200
            << QByteArray(R"({"access":"a1","full_name":"Ann Lee","email":"lee@x",
                "company_name":"Beta"})")
            << true
            << QStringList{readRefresh,
                           writeAccess,
                           QStringLiteral("write full_name"),
                           QStringLiteral("write email"),
                           QStringLiteral("write company_name"),
                           QStringLiteral("read employee_id"),
                           QStringLiteral("read api_key")}
            << QByteArray(R"({"accessToken":"a1","apiKey":null,"employeeId":"7",
                "companyName":"Beta"})")
            << QByteArray(R"({"employeeId":"7","email":"lee@x","fullName":"Ann Lee",
                "accessToken":"a1","apiKey":"k"})");
        QTest::newRow("e-mail only: the name is the current one")
            << true << QByteArray("{}") << 200 << QByteArray(R"({"access":"a1","email":"lee@x"})")
            << true
            << QStringList{readRefresh, writeAccess, QStringLiteral("write email"),
                           QStringLiteral("read employee_id"), QStringLiteral("read api_key")}
            << QByteArray(R"({"accessToken":"a1","apiKey":null,"employeeId":"7",
                "companyName":"Acme"})")
            << QByteArray(R"({"employeeId":"7","email":"lee@x","fullName":"Ann",
                "accessToken":"a1"})");
        QTest::newRow("empty company empties the holder")
            << true << QByteArray("{}") << 200 << QByteArray(R"({"access":"a1","company_name":""})")
            << true << QStringList{readRefresh, writeAccess, QStringLiteral("write company_name")}
            << QByteArray(R"({"accessToken":"a1","apiKey":null,"employeeId":"7",
                "companyName":null})")
            << QByteArray("same");
        QTest::newRow("a new refresh token is not taken")
            << true << QByteArray("{}") << 200 << QByteArray(R"({"access":"a1","refresh":"r9"})")
            << true << QStringList{readRefresh, writeAccess}
            << QByteArray(R"({"accessToken":"a1","apiKey":null,"employeeId":"7",
                "companyName":"Acme"})")
            << QByteArray("same");
        QTest::newRow("rejected") << true << QByteArray("{}") << 401
                                  << QByteArray(R"({"detail":"expired"})") << false
                                  << QStringList{readRefresh} << signedInHolders
                                  << QByteArray("same");
        QTest::newRow("no connection")
            << true << QByteArray("{}") << 0 << QByteArray() << false << QStringList{readRefresh}
            << signedInHolders << QByteArray("same");
        QTest::newRow("access of the wrong type")
            << true << QByteArray("{}") << 200 << QByteArray(R"({"access":["a1"]})") << false
            << QStringList{readRefresh} << signedInHolders << QByteArray("same");
        QTest::newRow("signed out, name from the reply")
            << false << QByteArray(R"({"refresh_token":"r","employee_id":"7"})") << 200
            << QByteArray(R"({"access":"a1","full_name":"Ann"})") << true
            << QStringList{readRefresh, writeAccess, QStringLiteral("write full_name"),
                           QStringLiteral("read employee_id"), QStringLiteral("read api_key")}
            << QByteArray(R"({"accessToken":"a1","apiKey":null,"employeeId":null,
                "companyName":null})")
            << QByteArray(R"({"employeeId":"7","email":"","fullName":"Ann","accessToken":"a1"})");
    }

    void refresh() {
        QFETCH(bool, signedIn);
        QFETCH(QByteArray, seed);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(bool, result);
        QFETCH(QStringList, journal);
        QFETCH(QByteArray, holders);
        QFETCH(QByteArray, user);

        LogCapture log;
        AuthFixture f;
        if (signedIn) {
            signIn(f);
            QVERIFY(!QTest::currentTestFailed());
        }
        seedStore(f, seed);
        const QString storedRefresh = f.stored(QStringLiteral("refresh_token")).value_or(QString());
        const QJsonValue userBefore = userOf(f);
        if (status >= 0) {
            script(f.transport, kRefresh, status, reply);
        }
        const qsizetype requestsBefore = f.transport.requests().size();
        log.clear();

        QCOMPARE(await(f.controller->refreshToken()), result);

        QCOMPARE(f.transport.requests().size() - requestsBefore, status >= 0 ? 1 : 0);
        if (status >= 0) {
            const auto& request = f.transport.requests().last();
            QCOMPARE(request.path, kRefresh);
            QCOMPARE(request.body, (QJsonObject{{QStringLiteral("refresh"), storedRefresh}}));
        }
        QCOMPARE(f.store.journal, journal);
        // The stored refresh token never changes here.
        QCOMPARE(f.stored(QStringLiteral("refresh_token")).value_or(QString()), storedRefresh);
        QCOMPARE(holdersOf(f), jsonObject(holders.constData()));
        QCOMPARE(userOf(f), user == "same" ? userBefore : expectedUser(user));
        QCOMPARE(log.lines(), QStringList());
    }

    void refreshWithANameClearsTheError() {
        AuthFixture f;
        script(f.transport, kPasswordCheck, 401, "{}");
        QVERIFY(!await(f.controller->login(QStringLiteral("ann@x"), QStringLiteral("pw"))));
        QVERIFY(f.controller->state().error().has_value());
        seedStore(f, R"({"refresh_token":"r","employee_id":"7"})");
        f.transport.reply(kRefresh, jsonObject(R"({"access":"a1","full_name":"Ann"})"));

        QVERIFY(await(f.controller->refreshToken()));

        QCOMPARE(f.controller->state().error(), std::nullopt);
    }

    void refreshNeverThrows_data() {
        QTest::addColumn<QString>("failingOperation");
        QTest::addColumn<bool>("refreshed");
        QTest::addColumn<QString>("logged");
        QTest::newRow("reading the refresh token")
            << QStringLiteral("read refresh_token") << false << QString();
        // A store that refuses writes must not make every refresh a 401: the token is used.
        QTest::newRow("writing the access token")
            << QStringLiteral("write access_token") << true
            << QStringLiteral("[AUTH] Could not save the refreshed token: scripted: write "
                              "access_token");
        QTest::newRow("writing the name")
            << QStringLiteral("write full_name") << true
            << QStringLiteral("[AUTH] Could not save the refreshed identity: scripted: write "
                              "full_name");
        QTest::newRow("reading the employee id")
            << QStringLiteral("read employee_id") << false << QString();
    }

    void refreshNeverThrows() {
        QFETCH(QString, failingOperation);
        QFETCH(bool, refreshed);
        QFETCH(QString, logged);
        LogCapture log;
        AuthFixture f;
        seedStore(f, R"({"refresh_token":"r","employee_id":"7"})");
        f.transport.reply(kRefresh, jsonObject(R"({"access":"a1","full_name":"Ann"})"));
        f.store.failOn(failingOperation, SecureStoreError::Reason::failed);

        QCOMPARE(await(f.controller->refreshToken()), refreshed);

        QVERIFY(f.store.journal.contains(failingOperation));
        QCOMPARE(log.lines(), logged.isEmpty() ? QStringList() : QStringList{logged});
        if (refreshed) {
            QCOMPARE(f.accessToken.value(), std::optional<QString>(QStringLiteral("a1")));
            QCOMPARE(f.controller->state().user()->accessToken, QStringLiteral("a1"));
        } else {
            QCOMPARE(f.store.journal.last(), failingOperation);
            QCOMPARE(f.controller->state(), AuthState());
        }
    }

    // A locked keyring reads as empty; the sign-in screen says why it is shown.
    void lockedKeyringAtStartSaysWhy_data() {
        QTest::addColumn<int>("keeping");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("error");
        const QString locked = QStringLiteral(
            "The desktop keyring is locked, so no saved sign-in could be read. Please sign in.");
        QTest::newRow("locked, nothing readable")
            << int(SecureStore::Keeping::keyringLocked) << QByteArray("{}") << locked;
        QTest::newRow("locked, only the name readable")
            << int(SecureStore::Keeping::keyringLocked)
            << QByteArray(R"({"access_token":"a","full_name":"Ann"})") << locked;
        QTest::newRow("no keyring: nothing was ever saved")
            << int(SecureStore::Keeping::noKeyring) << QByteArray("{}") << QString();
        QTest::newRow("kept, nothing saved")
            << int(SecureStore::Keeping::kept) << QByteArray("{}") << QString();
        QTest::newRow("saved sign-in read: nothing to explain")
            << int(SecureStore::Keeping::keyringLocked)
            << QByteArray(R"({"access_token":"a","employee_id":"7","full_name":"Ann"})")
            << QString();
    }
    void lockedKeyringAtStartSaysWhy() {
        QFETCH(int, keeping);
        QFETCH(QByteArray, stored);
        QFETCH(QString, error);
        AuthFixture f;
        seedStore(f, stored);
        f.store.keepingAnswer = static_cast<SecureStore::Keeping>(keeping);

        await(f.controller->loadSavedSession());

        QCOMPARE(f.controller->state().error(),
                 error.isEmpty() ? std::nullopt : std::optional<QString>(error));
        QCOMPARE(f.controller->isLoggedIn(), error.isEmpty() && stored.contains("employee_id"));
        QCOMPARE(f.transport.requests().size(), 0);
    }

    // Only the server's refusal of the refresh token ends the sign-in; the sign-out that
    // follows then tells the employee why.
    void refusedRefreshExpiresTheSignIn_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("expired");
        QTest::newRow("refused") << 401 << QByteArray(R"({"detail":"Token is invalid or expired"})")
                                 << true;
        QTest::newRow("refused without a body") << 401 << QByteArray() << true;
        QTest::newRow("server error") << 503 << QByteArray(R"({"detail":"down"})") << false;
        QTest::newRow("forbidden") << 403 << QByteArray(R"({"detail":"no"})") << false;
        QTest::newRow("no connection") << 0 << QByteArray() << false;
        QTest::newRow("a reply without a token") << 200 << QByteArray("{}") << false;
    }
    void refusedRefreshExpiresTheSignIn() {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(bool, expired);
        LogCapture log;
        AuthFixture f;
        signIn(f);
        QVERIFY(!QTest::currentTestFailed());
        log.clear();
        int announced = 0;
        QObject::connect(f.controller.get(), &AuthController::signInExpired,
                         [&announced] { ++announced; });
        script(f.transport, kRefresh, status, reply);

        QVERIFY(!await(f.controller->refreshToken()));

        QCOMPARE(announced, expired ? 1 : 0);
        // The refresh itself signs nobody out.
        QVERIFY(f.controller->isLoggedIn());
        QCOMPARE(f.accessToken.value(), std::optional<QString>(QStringLiteral("a0")));
        QCOMPARE(f.controller->state().error(), std::nullopt);

        await(f.controller->logout());

        QVERIFY(!f.controller->isLoggedIn());
        QCOMPARE(f.controller->state(),
                 expired
                     ? AuthState(false,
                                 QStringLiteral("Your sign-in has expired. Please sign in again."),
                                 std::nullopt)
                     : AuthState());
        QCOMPARE(log.lines(), expired
                                  ? QStringList{QStringLiteral(
                                        "[AUTH] Signed out: the server refused the refresh token")}
                                  : QStringList());
        // Nothing of the expired sign-in is left to restore.
        QCOMPARE(storeOf(f), QJsonObject());
    }

    // The reason belongs to the sign-in it ended: a new sign-in starts without it.
    void newSignInForgetsAnEarlierRefusal() {
        AuthFixture f;
        signIn(f);
        QVERIFY(!QTest::currentTestFailed());
        script(f.transport, kRefresh, 401, R"({"detail":"expired"})");
        QVERIFY(!await(f.controller->refreshToken()));
        signIn(f);
        QVERIFY(!QTest::currentTestFailed());

        await(f.controller->logout());

        QCOMPARE(f.controller->state(), AuthState());
    }

    void logoutForgetsCredentialsButKeepsPreferences() {
        AuthFixture f;
        f.scriptLogin(jsonObject(R"({"access":"a0","refresh":"r0","emp_id":7,"full_name":"Ann",
            "company_name":"Acme","settings":{"screenshots_per_hour":10}})"));
        QVERIFY(await(f.controller->login(QStringLiteral("ann@x"), QStringLiteral("pw"))));
        f.store.seed(QStringLiteral("api_key"), QStringLiteral("k"));
        f.apiKey.set(QStringLiteral("k"));
        f.preferences.setAutoStartTaskId(QStringLiteral("task-3"));
        f.preferences.setLoginLocation(QStringLiteral("Lisbon"));
        f.store.journal.clear();
        f.holderChanges.clear();
        f.published.clear();
        const qsizetype requests = f.transport.requests().size();

        await(f.controller->logout());

        QCOMPARE(f.store.journal, QStringList{QStringLiteral("deleteAll")});
        QCOMPARE(storeOf(f), QJsonObject());
        QCOMPARE(f.holderChanges,
                 (QStringList{QStringLiteral("accessToken"), QStringLiteral("apiKey"),
                              QStringLiteral("employeeId"), QStringLiteral("companyName")}));
        QCOMPARE(holdersOf(f), jsonObject(R"({"accessToken":null,"apiKey":null,
            "employeeId":null,"companyName":null})"));
        QCOMPARE(f.published, QList<AuthState>{AuthState()});
        QVERIFY(!f.controller->isLoggedIn());
        QCOMPARE(f.transport.requests().size(), requests);

        // A fresh instance on the same file: what survives is on disk, not in a cache.
        const Preferences reread(f.preferences.filePath());
        QCOMPARE(reread.screenshotsPerHour(), std::optional<int>(10));
        QCOMPARE(reread.autoStartTaskId(), std::optional<QString>(QStringLiteral("task-3")));
        QCOMPARE(reread.loginLocation(), std::optional<QString>(QStringLiteral("Lisbon")));
    }

    void logoutSignsOutEvenWhenTheStoreFails() {
        LogCapture log;
        AuthFixture f;
        f.accessToken.set(QStringLiteral("a"));
        f.employeeId.set(QStringLiteral("7"));
        f.store.failOn(QStringLiteral("deleteAll"), SecureStoreError::Reason::failed);

        await(f.controller->logout());

        QVERIFY(!f.controller->isLoggedIn());
        QCOMPARE(holdersOf(f), jsonObject(R"({"accessToken":null,"apiKey":null,
            "employeeId":null,"companyName":null})"));
        QCOMPARE(log.lines(),
                 QStringList{QStringLiteral(
                     "[AUTH] Could not delete saved credentials: scripted: deleteAll")});
    }
};

QTEST_GUILESS_MAIN(SavedSessionTest)
#include "tst_saved_session.moc"
