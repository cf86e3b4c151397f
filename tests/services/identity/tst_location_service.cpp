// The login city from the fake geolocation service over a real socket; its reply is untrusted.
#include "core/VirtualClock.h"
#include "fake-servers/FakeServers.h"
#include "services/identity/LocationService.h"
#include "services/preferences/Preferences.h"
#include "support/LogCapture.h"

#include <QNetworkAccessManager>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace lumetra;
using fake::Fault;
using test::LogCapture;

namespace {

const QString kGeoPath = QStringLiteral("/json");
const QString kStored = QStringLiteral("Porto");

QCoro::Task<void> fetchInto(LocationService& service, std::shared_ptr<bool> done,
                            std::shared_ptr<std::optional<QString>> result) {
    *result = co_await service.fetchAndCacheCity();
    *done = true;
}

// The fake's city, status and answer, and a whole reply body that replaces it when set.
struct Reply {
    QString status = QStringLiteral("success");
    QString city;
    QByteArray body;
    bool hang = false;
};

} // namespace

Q_DECLARE_METATYPE(Reply)

class LocationServiceTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void onlyAPlainCityIsStored_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("failureLogged");
        const auto city = [](const QString& name) {
            Reply r;
            r.city = name;
            return r;
        };
        const auto body = [](const QByteArray& text) {
            Reply r;
            r.body = text;
            return r;
        };
        QTest::newRow("good") << city(QStringLiteral("Lisbon")) << true << false;
        QTest::newRow("accents and blanks") << city(QStringLiteral("São Paulo")) << true << false;
        QTest::newRow("100 characters") << city(QString(100, u'a')) << true << false;
        Reply failed = city(QStringLiteral("Lisbon"));
        failed.status = QStringLiteral("fail");
        QTest::newRow("status fail") << failed << false << false;
        QTest::newRow("no city") << body(R"({"status":"success","country":"Portugal"})") << false
                                 << false;
        QTest::newRow("empty city") << city(QString()) << false << false;
        QTest::newRow("101 characters") << city(QString(101, u'a')) << false << true;
        QTest::newRow("line break")
            << city(QStringLiteral("Lisbon\n[AUTH] signed in")) << false << true;
        QTest::newRow("escape sequence") << city(QStringLiteral("Lis\x1b[2Jbon")) << false << true;
        QTest::newRow("direction override")
            << city(QStringLiteral("Lisbon\u202Enobsil")) << false << true;
        QTest::newRow("city not text")
            << body(R"({"status":"success","city":42})") << false << true;
        QTest::newRow("not JSON") << body("<html>Lisbon</html>") << false << true;
        QTest::newRow("JSON list") << body(R"(["Lisbon"])") << false << true;
        Reply hang;
        hang.hang = true;
        QTest::newRow("time-out") << hang << false << true;
    }
    void onlyAPlainCityIsStored() {
        QFETCH(Reply, reply);
        QFETCH(bool, stored);
        QFETCH(bool, failureLogged);

        VirtualClock clock(1'741'334'400'000);
        fake::FakeServerConfig config;
        config.clock = &clock;
        config.geo.status = reply.status;
        config.geo.city = reply.city;
        fake::FakeServers servers(config);
        QVERIFY(servers.listen());
        if (reply.hang) {
            servers.injectFault(QStringLiteral("GET"), kGeoPath, Fault::hang());
        } else if (!reply.body.isEmpty()) {
            servers.injectFault(QStringLiteral("GET"), kGeoPath, Fault::status(200, reply.body));
        }
        QTemporaryDir dir;
        Preferences preferences(dir.filePath(QStringLiteral("prefs.ini")));
        preferences.setLoginLocation(kStored);
        QNetworkAccessManager network;
        LocationService service(preferences, network, clock, servers.geoBaseUrl());
        QCOMPARE(service.cachedCity(), kStored);

        LogCapture log;
        auto done = std::make_shared<bool>(false);
        auto result = std::make_shared<std::optional<QString>>();
        QCoro::Task<void> fetch = fetchInto(service, done, result);
        // Virtual time moves only while the reply is awaited; 10 s of it end a hanging one.
        for (int step = 0; !*done && step < 400; ++step) {
            QTest::qWait(1);
            clock.advance(100);
        }
        QVERIFY(*done);

        const QString expected = stored ? reply.city : kStored;
        QCOMPARE(*result, std::optional<QString>(expected));
        QCOMPARE(preferences.loginLocation(), std::optional<QString>(expected));
        QCOMPARE(Preferences(preferences.filePath()).loginLocation(),
                 std::optional<QString>(expected));
        QCOMPARE(log.contains(QStringLiteral("[Location] City fetched: ") + reply.city), stored);
        int failures = 0;
        for (const QString& line : log.lines()) {
            if (line.startsWith(QStringLiteral("[Location] Fetch failed: "))) {
                QVERIFY(line.endsWith(QStringLiteral(" — using cached value")));
                // What the service sent never reaches the log.
                QVERIFY(!line.contains(u'\n') && !line.contains(u'\x1b'));
                ++failures;
            }
        }
        QCOMPARE(failures, failureLogged ? 1 : 0);
        if (reply.hang) {
            QVERIFY(clock.nowMs() - 1'741'334'400'000 >= LocationService::kTimeoutMs);
        }
        QCOMPARE(servers.requestCount(QStringLiteral("GET"), kGeoPath), 1);
        QVERIFY(servers.violations().isEmpty());
    }

    void firstRunWithoutAnAnswerHasNoCity() {
        VirtualClock clock;
        QTemporaryDir dir;
        Preferences preferences(dir.filePath(QStringLiteral("prefs.ini")));
        QNetworkAccessManager network;
        // Nothing listens on port 1.
        LocationService service(preferences, network, clock, QStringLiteral("http://127.0.0.1:1"));
        QCOMPARE(service.cachedCity(), std::nullopt);
        LogCapture log;
        auto done = std::make_shared<bool>(false);
        auto result = std::make_shared<std::optional<QString>>(QStringLiteral("unset"));
        QCoro::Task<void> fetch = fetchInto(service, done, result);
        for (int step = 0; !*done && step < 400; ++step) {
            QTest::qWait(1);
            clock.advance(100);
        }
        QVERIFY(*done);
        QCOMPARE(*result, std::nullopt);
        QCOMPARE(preferences.loginLocation(), std::nullopt);
        QCOMPARE(log.lines().filter(QStringLiteral("[Location] Fetch failed: ")).size(), 1);
    }
};

QTEST_GUILESS_MAIN(LocationServiceTest)
#include "tst_location_service.moc"
