#include "services/credentials/CredentialKeys.h"
#include "services/credentials/FallbackSecureStore.h"
#include "services/credentials/KeychainSecureStore.h"
#include "support/LogCapture.h"
#include "support/TestCoro.h"

#include <QTest>

using namespace lumetra;
using lumetra::test::await;

namespace {

const QString kService = QStringLiteral("Lumetra Time Tracking Agent (tests)");
const QString kOtherService = QStringLiteral("Some other program (tests)");

} // namespace

// Runs against the Secret Service that scripts/with-test-session.sh starts in its own bus and
// throwaway home; anywhere else it would write into a real keyring, so it skips.
class KeychainStoreTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariable("LUMETRA_SECRET_SERVICE") != QStringLiteral("1")) {
            QSKIP("needs the test session's Secret Service (scripts/with-test-session.sh)");
        }
    }

    void init() {
        await(KeychainSecureStore(kService).deleteAll());
        await(KeychainSecureStore(kOtherService).deleteAll());
    }

    void writesReadsAndRemoves() {
        KeychainSecureStore store(kService);
        const QString token =
            QStringLiteral("eyJhbGciOi.") + QString(2000, u'x') + QStringLiteral(".ünïcødé—✓");
        QCOMPARE(await(store.read(CredentialKeys::accessToken)), std::nullopt);

        await(store.write(CredentialKeys::accessToken, token));
        await(store.write(CredentialKeys::companyName, QString()));

        // Another instance, as after a restart, finds the same values.
        KeychainSecureStore later(kService);
        QCOMPARE(await(later.read(CredentialKeys::accessToken)), std::optional<QString>(token));
        QCOMPARE(await(later.read(CredentialKeys::companyName)), std::optional<QString>(QString()));

        await(later.write(CredentialKeys::accessToken, QStringLiteral("second")));
        QCOMPARE(await(store.read(CredentialKeys::accessToken)),
                 std::optional<QString>(QStringLiteral("second")));

        await(store.write(CredentialKeys::accessToken, std::nullopt));
        QCOMPARE(await(store.read(CredentialKeys::accessToken)), std::nullopt);
        await(store.remove(CredentialKeys::accessToken));
        await(store.remove(CredentialKeys::refreshToken));
        QCOMPARE(await(store.read(CredentialKeys::companyName)), std::optional<QString>(QString()));
    }

    void deleteAllRemovesEveryKeyOfThisProgramOnly() {
        KeychainSecureStore store(kService);
        KeychainSecureStore other(kOtherService);
        for (const QLatin1String key : CredentialKeys::all) {
            const QString name = key;
            const QString value = QStringLiteral("value of ") + name;
            await(store.write(name, value));
        }
        await(other.write(CredentialKeys::accessToken, QStringLiteral("not ours")));

        await(store.deleteAll());

        for (const QLatin1String key : CredentialKeys::all) {
            const QString name = key;
            QCOMPARE(await(store.read(name)), std::nullopt);
        }
        QCOMPARE(await(other.read(CredentialKeys::accessToken)),
                 std::optional<QString>(QStringLiteral("not ours")));
    }

    void reachableServiceIsKept() {
        test::LogCapture log;
        FallbackSecureStore store(std::make_unique<KeychainSecureStore>(kService));
        await(store.write(CredentialKeys::email, QStringLiteral("ann@example.com")));

        QVERIFY(!store.isInMemory());
        QCOMPARE(await(KeychainSecureStore(kService).read(CredentialKeys::email)),
                 std::optional<QString>(QStringLiteral("ann@example.com")));
        for (const QString& line : log.lines()) {
            QVERIFY2(!line.startsWith(QStringLiteral("[AUTH]")), qPrintable(line));
        }
    }
};

QTEST_GUILESS_MAIN(KeychainStoreTest)
#include "tst_keychain_store.moc"
