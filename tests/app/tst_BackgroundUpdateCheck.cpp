#include "app/BackgroundUpdateCheck.h"
#include "core/VirtualClock.h"
#include "platform/fake/FakeNetworkConnectivity.h"
#include "support/LogCapture.h"

#include <QTest>
#include <stdexcept>

using lumetra::BackgroundUpdateCheck;
using lumetra::FakeNetworkConnectivity;
using lumetra::VirtualClock;
using lumetra::test::LogCapture;

namespace {

enum class Failure { ThrowsAtOnce, ThrowsAfterWaiting, ConnectivityFails };

} // namespace

Q_DECLARE_METATYPE(Failure)

class BackgroundUpdateCheckTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void offlineMakesNoCheckAndLogsNothing() {
        LogCapture log;
        VirtualClock clock;
        FakeNetworkConnectivity network(FakeNetworkConnectivity::State::Offline);
        int checks = 0;
        BackgroundUpdateCheck check(clock, network, [&checks]() -> QCoro::Task<void> {
            ++checks;
            co_return;
        });

        check.checkForUpdatesInBackground();
        clock.advance(60'000);

        QCOMPARE(network.queries(), 1);
        QCOMPARE(checks, 0);
        QCOMPARE(log.lines(), QStringList());
    }

    void onlineChecksOnceFiveSecondsLater() {
        LogCapture log;
        VirtualClock clock;
        FakeNetworkConnectivity network(FakeNetworkConnectivity::State::Connected);
        int checks = 0;
        BackgroundUpdateCheck check(clock, network, [&checks]() -> QCoro::Task<void> {
            ++checks;
            co_return;
        });

        check.checkForUpdatesInBackground();
        clock.advance(4'999);
        QCOMPARE(network.queries(), 0);
        QCOMPARE(checks, 0);
        clock.advance(1);
        QCOMPARE(checks, 1);
        clock.advance(600'000);
        QCOMPARE(checks, 1);
        QCOMPARE(log.lines(), QStringList());
    }

    void noCheckOnceDisposed() {
        VirtualClock clock;
        FakeNetworkConnectivity network;
        int checks = 0;
        auto check = std::make_unique<BackgroundUpdateCheck>(clock, network,
                                                             [&checks]() -> QCoro::Task<void> {
                                                                 ++checks;
                                                                 co_return;
                                                             });
        check->checkForUpdatesInBackground();
        check.reset();
        clock.advance(10'000);
        QCOMPARE(network.queries(), 0);
        QCOMPARE(checks, 0);
    }

    void failureIsLoggedAndDropped_data() {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("line");
        QTest::newRow("check throws at once")
            << Failure::ThrowsAtOnce
            << QStringLiteral("[Updater] Background check error: appcast unreachable");
        QTest::newRow("check throws after waiting")
            << Failure::ThrowsAfterWaiting
            << QStringLiteral("[Updater] Background check error: appcast unreachable");
        QTest::newRow("connectivity query fails")
            << Failure::ConnectivityFails
            << QStringLiteral("[Updater] Background check error: connectivity service unavailable");
    }
    void failureIsLoggedAndDropped() {
        QFETCH(Failure, failure);
        QFETCH(QString, line);
        LogCapture log;
        VirtualClock clock;
        QObject context;
        FakeNetworkConnectivity network(failure == Failure::ConnectivityFails
                                            ? FakeNetworkConnectivity::State::Failing
                                            : FakeNetworkConnectivity::State::Connected);
        const bool wait = failure == Failure::ThrowsAfterWaiting;
        BackgroundUpdateCheck check(clock, network,
                                    [&clock, &context, wait]() -> QCoro::Task<void> {
                                        if (wait) {
                                            co_await clock.sleep(1'000, &context);
                                        }
                                        throw std::runtime_error("appcast unreachable");
                                    });

        check.checkForUpdatesInBackground();
        clock.advance(5'000);
        if (wait) {
            QVERIFY(log.lines().isEmpty());
            clock.advance(1'000);
        }
        QTRY_COMPARE(log.lines(), QStringList{line});
    }
};

QTEST_GUILESS_MAIN(BackgroundUpdateCheckTest)
#include "tst_BackgroundUpdateCheck.moc"
