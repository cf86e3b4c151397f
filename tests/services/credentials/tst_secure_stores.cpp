#include "services/credentials/FallbackSecureStore.h"
#include "services/credentials/KeychainSecureStore.h"
#include "support/LogCapture.h"
#include "support/RecordingSecureStore.h"
#include "support/TestCoro.h"

#include <QTest>

using namespace lumetra;
using namespace lumetra::test;
using Reason = lumetra::SecureStoreError::Reason;

Q_DECLARE_METATYPE(lumetra::SecureStoreError::Reason)
Q_DECLARE_METATYPE(lumetra::SecureStore::Keeping)

namespace {

const QString kKey = QStringLiteral("access_token");

struct Fallback {
    RecordingSecureStore* primary = nullptr;
    std::unique_ptr<FallbackSecureStore> store;

    Fallback() {
        auto recording = std::make_unique<RecordingSecureStore>();
        primary = recording.get();
        store = std::make_unique<FallbackSecureStore>(std::move(recording));
    }
};

QString unavailableLine(const QString& reason) {
    return QStringLiteral("[AUTH] Credential store unavailable: ") + reason +
           QStringLiteral(" — sign-in will not be remembered");
}

QString lockedLine(const QString& reason) {
    return QStringLiteral("[AUTH] Credential store locked: ") + reason +
           QStringLiteral(" — sign-in will not be remembered");
}

} // namespace

class SecureStoresTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void unreachableServiceOnFirstUseMeansMemoryForTheRun() {
        LogCapture log;
        Fallback f;
        f.primary->failOn(QStringLiteral("write access_token"), Reason::unavailable);

        await(f.store->write(kKey, QStringLiteral("a")));
        QVERIFY(f.store->isInMemory());
        QCOMPARE(await(f.store->read(kKey)), std::optional<QString>(QStringLiteral("a")));
        await(f.store->write(QStringLiteral("email"), QStringLiteral("ann@x")));
        await(f.store->deleteAll());
        QCOMPARE(await(f.store->read(kKey)), std::nullopt);
        QCOMPARE(await(f.store->read(QStringLiteral("email"))), std::nullopt);

        // The service is asked once for each use, then only to forget at sign-out; the reason
        // is told once.
        QCOMPARE(f.primary->journal,
                 (QStringList{QStringLiteral("write access_token"), QStringLiteral("deleteAll")}));
        QCOMPARE(f.primary->values(), (QHash<QString, QString>()));
        QCOMPARE(log.lines(),
                 QStringList{unavailableLine(QStringLiteral("scripted: write access_token"))});
    }

    // Keys of an earlier run must not bring a signed-out account back at the next start.
    void signOutInMemoryStillClearsTheService_data() {
        QTest::addColumn<bool>("serviceBack");
        QTest::newRow("service answers again") << true;
        QTest::newRow("service still away") << false;
    }
    void signOutInMemoryStillClearsTheService() {
        QFETCH(bool, serviceBack);
        Fallback f;
        f.primary->seed(kKey, QStringLiteral("earlier run"));
        f.primary->failOn(QStringLiteral("read access_token"), Reason::unavailable);
        QCOMPARE(await(f.store->read(kKey)), std::nullopt);
        QVERIFY(f.store->isInMemory());
        if (!serviceBack) {
            f.primary->failOn(QStringLiteral("deleteAll"), Reason::unavailable);
        }
        LogCapture log;

        await(f.store->deleteAll());

        QCOMPARE(f.primary->journal.last(), QStringLiteral("deleteAll"));
        QCOMPARE(f.primary->values().isEmpty(), serviceBack);
        QCOMPARE(log.lines(),
                 serviceBack
                     ? QStringList()
                     : QStringList{QStringLiteral(
                           "[AUTH] Could not delete saved credentials: scripted: deleteAll")});
    }

    void otherFailuresAreNotHidden_data() {
        QTest::addColumn<bool>("usedBefore");
        QTest::addColumn<Reason>("reason");

        QTest::newRow("first use refused") << false << Reason::failed;
        QTest::newRow("service gone after it answered") << true << Reason::unavailable;
        QTest::newRow("refused after it answered") << true << Reason::failed;
    }

    void otherFailuresAreNotHidden() {
        QFETCH(bool, usedBefore);
        QFETCH(Reason, reason);

        LogCapture log;
        Fallback f;
        if (usedBefore) {
            QCOMPARE(await(f.store->read(QStringLiteral("email"))), std::nullopt);
        }
        f.primary->failOn(QStringLiteral("write access_token"), reason);

        QVERIFY_THROWS_EXCEPTION(SecureStoreError,
                                 await(f.store->write(kKey, QStringLiteral("a"))));

        QVERIFY(!f.store->isInMemory());
        QCOMPARE(log.lines(), QStringList());
        // The next operation still goes to the service.
        await(f.store->write(kKey, QStringLiteral("b")));
        QCOMPARE(f.primary->values().value(kKey), QStringLiteral("b"));
    }

    // A keyring that stayed locked took nothing: whenever that happens, the rest of the run
    // goes on in memory, which still knows what the service said or was told before.
    void lockedKeyringMovesTheRunToMemory_data() {
        QTest::addColumn<bool>("usedBefore");
        QTest::addColumn<QString>("failing");
        QTest::newRow("first use") << false << QStringLiteral("write access_token");
        QTest::newRow("after it answered") << true << QStringLiteral("write access_token");
        QTest::newRow("a read refused") << true << QStringLiteral("read access_token");
    }
    void lockedKeyringMovesTheRunToMemory() {
        QFETCH(bool, usedBefore);
        QFETCH(QString, failing);
        LogCapture log;
        Fallback f;
        f.primary->seed(QStringLiteral("refresh_token"), QStringLiteral("r"));
        f.primary->seed(QStringLiteral("email"), QStringLiteral("old@x"));
        if (usedBefore) {
            QCOMPARE(await(f.store->read(QStringLiteral("refresh_token"))),
                     std::optional<QString>(QStringLiteral("r")));
            await(f.store->write(QStringLiteral("full_name"), QStringLiteral("Ann")));
            await(f.store->remove(QStringLiteral("email")));
        }
        f.primary->failOn(failing, Reason::locked);
        const QStringList journalBefore = f.primary->journal;

        if (failing.startsWith(QStringLiteral("write"))) {
            await(f.store->write(kKey, QStringLiteral("a")));
        } else {
            QCOMPARE(await(f.store->read(kKey)), std::nullopt);
            await(f.store->write(kKey, QStringLiteral("a")));
        }

        QVERIFY(f.store->isInMemory());
        QCOMPARE(await(f.store->keeping()), SecureStore::Keeping::keyringLocked);
        QCOMPARE(await(f.store->read(kKey)), std::optional<QString>(QStringLiteral("a")));
        // What this run read or wrote before is still at hand; what it never saw is not.
        QCOMPARE(await(f.store->read(QStringLiteral("refresh_token"))),
                 usedBefore ? std::optional<QString>(QStringLiteral("r")) : std::nullopt);
        QCOMPARE(await(f.store->read(QStringLiteral("full_name"))),
                 usedBefore ? std::optional<QString>(QStringLiteral("Ann")) : std::nullopt);
        QCOMPARE(await(f.store->read(QStringLiteral("email"))), std::nullopt);
        // The service was asked once, then left alone.
        QCOMPARE(f.primary->journal, journalBefore + QStringList{failing});
        QCOMPARE(f.primary->values().value(kKey), QString());
        QCOMPARE(log.lines(), QStringList{lockedLine(QStringLiteral("scripted: ") + failing)});
    }

    void keepingSaysWhyNot_data() {
        QTest::addColumn<QString>("failing"); // empty: nothing fails
        QTest::addColumn<Reason>("reason");
        QTest::addColumn<SecureStore::Keeping>("serviceSays");
        QTest::addColumn<SecureStore::Keeping>("expected");
        using Keeping = SecureStore::Keeping;
        QTest::newRow("service keeps")
            << QString() << Reason::failed << Keeping::kept << Keeping::kept;
        // A locked keyring that reads as empty at start-up, before anything failed.
        QTest::newRow("service says locked")
            << QString() << Reason::failed << Keeping::keyringLocked << Keeping::keyringLocked;
        QTest::newRow("service unreachable")
            << QStringLiteral("read access_token") << Reason::unavailable << Keeping::kept
            << Keeping::noKeyring;
        QTest::newRow("keyring stayed locked")
            << QStringLiteral("read access_token") << Reason::locked << Keeping::kept
            << Keeping::keyringLocked;
    }
    void keepingSaysWhyNot() {
        QFETCH(QString, failing);
        QFETCH(Reason, reason);
        QFETCH(SecureStore::Keeping, serviceSays);
        QFETCH(SecureStore::Keeping, expected);
        Fallback f;
        f.primary->keepingAnswer = serviceSays;
        if (!failing.isEmpty()) {
            f.primary->failOn(failing, reason);
        }
        QCOMPARE(await(f.store->read(kKey)), std::nullopt);

        QCOMPARE(await(f.store->keeping()), expected);
    }

    void workingServiceIsUsedThroughout() {
        LogCapture log;
        Fallback f;
        await(f.store->write(kKey, QStringLiteral("a")));
        await(f.store->write(QStringLiteral("email"), std::nullopt));
        QCOMPARE(await(f.store->read(kKey)), std::optional<QString>(QStringLiteral("a")));
        await(f.store->remove(kKey));
        await(f.store->deleteAll());

        QCOMPARE(f.primary->journal,
                 (QStringList{QStringLiteral("write access_token"), QStringLiteral("remove email"),
                              QStringLiteral("read access_token"),
                              QStringLiteral("remove access_token"), QStringLiteral("deleteAll")}));
        QCOMPARE(log.lines(), QStringList());
    }

    // deleteAll() of the credential service can only reach keys it knows of.
    void keychainRefusesKeysOutsideTheList() {
        KeychainSecureStore store(QStringLiteral("Lumetra Time Tracking Agent (tests)"));
        try {
            await(store.write(QStringLiteral("session_cookie"), QStringLiteral("x")));
            QFAIL("an unknown key was written");
        } catch (const SecureStoreError& e) {
            QCOMPARE(e.reason(), Reason::failed);
        }
    }
};

QTEST_GUILESS_MAIN(SecureStoresTest)
#include "tst_secure_stores.moc"
