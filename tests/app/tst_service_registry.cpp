// The registry builds services once, and the API client again whenever the sign-in changes.
#include "app/ScopedEntry.h"
#include "app/ServiceRegistry.h"
#include "core/VirtualClock.h"
#include "data/api/endpoints/SessionApi.h"
#include "data/database/LocalDatabase.h"
#include "features/auth/AuthController.h"
#include "features/auth/AuthTransport.h"
#include "services/credentials/MemorySecureStore.h"
#include "services/preferences/Preferences.h"
#include "support/TestCoro.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace lumetra;
using test::await;

namespace {

// Answers the password check and the token exchange with a new access token each time.
class SignInTransport final : public AuthTransport {
public:
    SignInTransport() = default;
    QCoro::Task<HttpResponse> post(QString, QString path, QJsonObject) override {
        HttpResponse reply;
        reply.status = 200;
        if (path == QStringLiteral("/api/mobile-token/")) {
            reply.body = QJsonObject{{QStringLiteral("token"), QStringLiteral("sso")}};
        } else {
            ++m_exchanges;
            reply.body = QJsonObject{
                {QStringLiteral("access"), QStringLiteral("access-%1").arg(m_exchanges)},
                {QStringLiteral("refresh"), QStringLiteral("refresh")},
                {QStringLiteral("emp_id"), 1001},
            };
        }
        co_return reply;
    }

private:
    int m_exchanges = 0;
};

struct Counted {
    explicit Counted(int& alive)
        : m_alive(alive) {
        ++m_alive;
    }
    ~Counted() { --m_alive; }
    Q_DISABLE_COPY_MOVE(Counted)
    int& m_alive;
};

} // namespace

class ServiceRegistryTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void signingInTwiceGivesANewClientEachTime() {
        QTemporaryDir dir;
        VirtualClock clock;
        LocalDatabase db(dir.filePath(QStringLiteral("store")), clock);
        Preferences preferences(dir.filePath(QStringLiteral("prefs.ini")));
        ServiceRegistry registry(
            {clock, db, [] { return std::make_unique<MemorySecureStore>(); },
             [](QNetworkAccessManager&) { return std::make_unique<SignInTransport>(); }});
        registry.bindPreferences(preferences);
        QSignalSpy changes(&registry, &ServiceRegistry::apiClientChanged);

        const std::shared_ptr<ApiClient> before = registry.apiClient();
        QCOMPARE(registry.apiClient(), before); // built once, then read
        QVERIFY(
            await(registry.authController().login(QStringLiteral("a@b.c"), QStringLiteral("pw"))));
        const std::shared_ptr<ApiClient> first = registry.apiClient();
        const std::shared_ptr<SessionApi> firstSessions = registry.sessionApi();
        QVERIFY(first != before);
        QCOMPARE(firstSessions->client(), first);

        QVERIFY(
            await(registry.authController().login(QStringLiteral("a@b.c"), QStringLiteral("pw"))));
        const std::shared_ptr<ApiClient> second = registry.apiClient();
        QVERIFY(second != first);
        QCOMPARE(registry.sessionApi()->client(), second);
        QCOMPARE(firstSessions->client(), first); // an object in use keeps its own client
        QCOMPARE(registry.accessToken().value(),
                 std::optional<QString>(QStringLiteral("access-2")));
        QVERIFY(changes.count() >= 2);

        // The same services come back while the sign-in stays the same.
        QCOMPARE(&registry.authController(), &registry.authController());
        QCOMPARE(registry.sessionApi(), registry.sessionApi());
    }

    void preferencesMustBeBoundBeforeUse() {
        QTemporaryDir dir;
        VirtualClock clock;
        LocalDatabase db(dir.filePath(QStringLiteral("store")), clock);
        ServiceRegistry registry({clock, db, {}, {}});
        QVERIFY_THROWS_EXCEPTION(std::logic_error, registry.preferences());
    }

    void scopedEntryLivesWhileSomeoneHoldsIt() {
        int alive = 0;
        int disposed = 0;
        ScopedEntry<Counted> entry([&] { return std::make_unique<Counted>(alive); },
                                   [&](Counted&) { ++disposed; });
        {
            auto a = entry.acquire();
            auto b = entry.acquire();
            QCOMPARE(a, b);
            QCOMPARE(alive, 1);
        }
        QCOMPARE(disposed, 1);
        QCOMPARE(alive, 0);
        QVERIFY(!entry.isAlive());
        auto again = entry.acquire(); // a fresh one after the screen came back
        QCOMPARE(alive, 1);
        QVERIFY(entry.isAlive());
    }
};

QTEST_GUILESS_MAIN(ServiceRegistryTest)
#include "tst_service_registry.moc"
