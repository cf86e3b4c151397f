// A real GNOME keyring whose login collection is locked, on a bus of the test's own: sign-in
// asks the keyring to unlock, and when it stays locked signs in for this run only and says so;
// a start with the keyring locked says why the sign-in form is shown.
#include "PrivateKeyring.h"
#include "platform/KeyringLock.h"
#include "services/credentials/FallbackSecureStore.h"
#include "services/credentials/KeychainSecureStore.h"
#include "support/AuthFixture.h"
#include "support/LogCapture.h"
#include "support/TestCoro.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTest>

using namespace lumetra;
using namespace lumetra::test;

namespace {

const QString kService = QStringLiteral("Lumetra Time Tracking Agent (tests)");
const QString kNotKept = QStringLiteral("Signed in for this session only: the desktop keyring is "
                                        "locked, so your sign-in will not be kept.");
const QString kLockedAtStart = QStringLiteral(
    "The desktop keyring is locked, so no saved sign-in could be read. Please sign in.");

// The user at the keyring's prompt, typing the password: the keyring's own lock, except that
// the prompt is answered.
class TypingUser final : public KeyringLock {
public:
    explicit TypingUser(PrivateKeyring& keyring)
        : m_keyring(keyring)
        , m_real(KeyringLock::create()) {}

    QCoro::Task<bool> isLocked() override { return m_real->isLocked(); }
    QCoro::Task<bool> unlock() override {
        ++asked;
        const QString failure = m_keyring.unlockWithPassword();
        if (!failure.isEmpty()) {
            qWarning().noquote() << failure;
        }
        const bool locked = co_await m_real->isLocked();
        co_return !locked;
    }
    int asked = 0;

private:
    PrivateKeyring& m_keyring;
    std::unique_ptr<KeyringLock> m_real;
};

// One start of the agent on the keyring.
struct Run {
    TextHolder accessToken;
    TextHolder employeeId;
    TextHolder companyName;
    TextHolder apiKey;
    FallbackSecureStore store;
    Preferences preferences;
    FakeAuthTransport transport;
    AuthController controller{AuthHolders{.accessToken = accessToken,
                                          .employeeId = employeeId,
                                          .companyName = companyName,
                                          .apiKey = apiKey},
                              store, preferences, transport};

    Run(const QString& preferencesFile, std::unique_ptr<KeyringLock> lock)
        : store(std::make_unique<KeychainSecureStore>(kService, std::move(lock)))
        , preferences(preferencesFile) {}

    bool signIn() {
        transport.reply(kPasswordCheck, jsonObject(R"({"token":"sso-S3CRET"})"));
        transport.reply(kExchange, jsonObject(R"({"access":"acc-S3CRET","refresh":"ref-S3CRET",
            "emp_id":7,"full_name":"Ann","company_name":"Acme"})"));
        return await(
            controller.login(QStringLiteral("ann@example.com"), QStringLiteral("pw-S3CRET")));
    }
};

QStringList linesStartingWith(const QStringList& lines, const QString& prefix) {
    QStringList found;
    for (const QString& line : lines) {
        if (line.startsWith(prefix)) {
            found << line;
        }
    }
    return found;
}

} // namespace

class LockedKeyringTest final : public QObject {
    Q_OBJECT

public:
    explicit LockedKeyringTest(QString home)
        : m_home(std::move(home)) {}

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        // No skipping: without the bus or the keyring daemon this fails.
        const QString failure = m_keyring.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void init() {
        if (m_keyring.isLocked()) {
            const QString failure = m_keyring.unlockWithPassword();
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
        await(KeychainSecureStore(kService).deleteAll());
        QFile::remove(preferencesFile());
    }

    void lockIsReadAndUnlockAsksTheKeyring() {
        std::unique_ptr<KeyringLock> lock = KeyringLock::create();
        QVERIFY(lock);
        QCOMPARE(await(lock->isLocked()), false);
        // Open already: nothing to ask.
        QCOMPARE(await(lock->unlock()), true);

        QCOMPARE(m_keyring.lock(), QString());
        QCOMPARE(await(lock->isLocked()), true);
        // Nobody answers this keyring's prompt: it is dismissed and the keyring stays locked.
        QCOMPARE(await(lock->unlock()), false);
        QVERIFY(m_keyring.isLocked());

        QCOMPARE(m_keyring.unlockWithPassword(), QString());
        QCOMPARE(await(lock->isLocked()), false);
    }

    void signInWithTheKeyringLocked_data() {
        QTest::addColumn<bool>("userUnlocks");
        QTest::newRow("nobody unlocks: this run only") << false;
        QTest::newRow("the user unlocks at the prompt: kept") << true;
    }
    void signInWithTheKeyringLocked() {
        QFETCH(bool, userUnlocks);
        LogCapture log;
        QCOMPARE(m_keyring.lock(), QString());
        auto typing = std::make_unique<TypingUser>(m_keyring);
        TypingUser* user = typing.get();
        {
            Run first(preferencesFile(), userUnlocks
                                             ? std::unique_ptr<KeyringLock>(std::move(typing))
                                             : KeyringLock::create());

            QVERIFY(first.signIn());

            QVERIFY(first.controller.isLoggedIn());
            QCOMPARE(first.accessToken.value(),
                     std::optional<QString>(QStringLiteral("acc-S3CRET")));
            QCOMPARE(first.controller.state().error(), std::nullopt);
            QCOMPARE(first.controller.state().notice(),
                     userUnlocks ? std::nullopt : std::optional<QString>(kNotKept));
            QCOMPARE(first.store.isInMemory(), !userUnlocks);
            if (userUnlocks) {
                QCOMPARE(user->asked, 1);
            }
            // The refresh token is at hand for this run either way.
            QCOMPARE(await(first.store.read(QStringLiteral("refresh_token"))),
                     std::optional<QString>(QStringLiteral("ref-S3CRET")));
        }
        QCOMPARE(linesStartingWith(log.lines(),
                                   QStringLiteral("[AUTH] Asked the desktop keyring to unlock: ")),
                 QStringList{
                     QStringLiteral("[AUTH] Asked the desktop keyring to unlock: ") +
                     (userUnlocks ? QStringLiteral("unlocked") : QStringLiteral("still locked"))});
        QCOMPARE(linesStartingWith(log.lines(), QStringLiteral("[AUTH] Credential store locked: "))
                     .size(),
                 userUnlocks ? 0 : 1);
        for (const QString& line : log.lines()) {
            QVERIFY2(!line.contains(QStringLiteral("S3CRET")), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("Something went wrong")), qPrintable(line));
        }

        // What the keyring holds decides the next start.
        if (m_keyring.isLocked()) {
            QCOMPARE(m_keyring.unlockWithPassword(), QString());
        }
        QCOMPARE(await(KeychainSecureStore(kService).read(QStringLiteral("access_token"))),
                 userUnlocks ? std::optional<QString>(QStringLiteral("acc-S3CRET")) : std::nullopt);
        Run second(preferencesFile(), KeyringLock::create());
        await(second.controller.loadSavedSession());
        QCOMPARE(second.controller.isLoggedIn(), userUnlocks);
        QCOMPARE(second.controller.state().error(), std::nullopt);
    }

    void startWithTheKeyringLockedSaysWhy_data() {
        QTest::addColumn<bool>("saved");
        QTest::newRow("a sign-in saved before") << true;
        QTest::newRow("nothing saved") << false;
    }
    void startWithTheKeyringLockedSaysWhy() {
        QFETCH(bool, saved);
        if (saved) {
            Run earlier(preferencesFile(), KeyringLock::create());
            QVERIFY(earlier.signIn());
            QCOMPARE(earlier.controller.state().notice(), std::nullopt);
        }
        QCOMPARE(m_keyring.lock(), QString());

        Run start(preferencesFile(), KeyringLock::create());
        await(start.controller.loadSavedSession());

        QVERIFY(!start.controller.isLoggedIn());
        QCOMPARE(start.controller.state().error(), std::optional<QString>(kLockedAtStart));
        QCOMPARE(start.transport.requests().size(), 0);
        // Signing in then works for this run, and says how long it lasts.
        QVERIFY(start.signIn());
        QCOMPARE(start.controller.state().error(), std::nullopt);
        QCOMPARE(start.controller.state().notice(), std::optional<QString>(kNotKept));
    }

private:
    QString preferencesFile() const { return m_home + QStringLiteral("/preferences.ini"); }

    QString m_home;
    PrivateKeyring m_keyring;
};

int main(int argc, char** argv) {
    QTemporaryDir home;
    if (!home.isValid()) {
        return 2;
    }
    const QByteArray path = QFile::encodeName(home.path());
    qputenv("HOME", path);
    qputenv("XDG_CONFIG_HOME", path + "/.config");
    qputenv("XDG_DATA_HOME", path + "/.local/share");
    qputenv("XDG_CACHE_HOME", path + "/.cache");
    // The Secret Service, whatever desktop the test runs under.
    qputenv("QTKEYCHAIN_BACKEND", "libsecret");
    QCoreApplication app(argc, argv);
    LockedKeyringTest test(home.path());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_locked_keyring.moc"
