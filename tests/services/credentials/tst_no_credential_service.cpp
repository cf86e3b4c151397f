#include "services/credentials/FallbackSecureStore.h"
#include "services/credentials/KeychainSecureStore.h"
#include "support/AuthFixture.h"
#include "support/LogCapture.h"
#include "support/TestCoro.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

using namespace lumetra;
using namespace lumetra::test;

namespace {

const QString kLinePrefix = QStringLiteral("[AUTH] Credential store unavailable: ");
const QString kLineSuffix = QStringLiteral(" — sign-in will not be remembered");

// One start of the agent: the real credential store behind its fallback.
struct Run {
    TextHolder accessToken;
    TextHolder employeeId;
    TextHolder companyName;
    TextHolder apiKey;
    FallbackSecureStore store{std::make_unique<KeychainSecureStore>(
        QStringLiteral("Lumetra Time Tracking Agent (tests)"))};
    Preferences preferences;
    FakeAuthTransport transport;
    AuthController controller{AuthHolders{.accessToken = accessToken,
                                          .employeeId = employeeId,
                                          .companyName = companyName,
                                          .apiKey = apiKey},
                              store, preferences, transport};

    explicit Run(const QString& preferencesFile)
        : preferences(preferencesFile) {}
};

int unavailableLines(const QStringList& lines) {
    int count = 0;
    for (const QString& line : lines) {
        if (line.startsWith(kLinePrefix) && line.endsWith(kLineSuffix)) {
            ++count;
        }
    }
    return count;
}

} // namespace

// main() points the session bus at nothing before Qt starts, as on a desktop without a
// credential service.
class NoCredentialServiceTest final : public QObject {
    Q_OBJECT

public:
    explicit NoCredentialServiceTest(QString home)
        : m_home(std::move(home)) {}

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void signInWorksForThisRunOnly() {
        const QString preferencesFile = m_home + QStringLiteral("/preferences.ini");
        LogCapture log;
        {
            Run first(preferencesFile);
            first.transport.reply(kPasswordCheck, jsonObject(R"({"token":"sso-S3CRET"})"));
            first.transport.reply(kExchange, jsonObject(R"({"access":"acc-S3CRET",
                "refresh":"ref-S3CRET","emp_id":7,"full_name":"Ann","company_name":"Acme",
                "settings":{"screenshots_per_hour":8}})"));

            QVERIFY(await(first.controller.login(QStringLiteral("ann@example.com"),
                                                 QStringLiteral("pw-S3CRET"))));

            QVERIFY(first.store.isInMemory());
            QVERIFY(first.controller.isLoggedIn());
            QCOMPARE(first.accessToken.value(),
                     std::optional<QString>(QStringLiteral("acc-S3CRET")));
            QCOMPARE(first.controller.state().error(), std::nullopt);
            QCOMPARE(first.controller.state().notice(),
                     std::optional<QString>(QStringLiteral(
                         "Signed in for this session only: no desktop keyring was found, so your "
                         "sign-in will not be kept.")));
            // The refresh token is still at hand for this run.
            QCOMPARE(await(first.store.read(QStringLiteral("refresh_token"))),
                     std::optional<QString>(QStringLiteral("ref-S3CRET")));
            QCOMPARE(unavailableLines(log.lines()), 1);
        }

        Run second(preferencesFile);
        await(second.controller.loadSavedSession());
        QVERIFY(!second.controller.isLoggedIn());
        QVERIFY(!second.accessToken.isSet());
        QCOMPARE(second.preferences.screenshotsPerHour(), std::optional<int>(8));

        for (const QString& line : log.lines()) {
            QVERIFY2(!line.contains(QStringLiteral("S3CRET")), qPrintable(line));
        }
        // Not in a plain file either: nothing under this home holds a secret.
        QDirIterator files(m_home, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        int seen = 0;
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains("S3CRET"), qPrintable(file.fileName()));
            ++seen;
        }
        QVERIFY(seen >= 1); // at least the preferences
    }

private:
    QString m_home;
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
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path + "/no-such-bus");
    QCoreApplication app(argc, argv);
    NoCredentialServiceTest test(home.path());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_no_credential_service.moc"
