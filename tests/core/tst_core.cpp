// Configuration, the API date-time text and the virtual clock.
#include "core/VirtualClock.h"
#include "core/config/AppConfig.h"
#include "core/utils/LogText.h"
#include "core/utils/PlatformUtils.h"

#include <QTest>
#include <QTimeZone>

using namespace lumetra;

class CoreTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void feedFolderNamesThisSystem() {
        // The Windows build reads the feeds under "windows"; this Linux build under "linux".
        QCOMPARE(AppConfig::updatePlatform(), QStringLiteral("linux"));
    }

    void environmentSelectsHostsAndFeed() {
        AppConfig::setEnvironment(Environment::production);
        const QString production = AppConfig::apiBaseUrl();
        QVERIFY(AppConfig::updateAppcastUrl().endsWith(QStringLiteral("/releases/agent/") +
                                                       AppConfig::updatePlatform() +
                                                       QStringLiteral("/appcast.xml")));
        AppConfig::setEnvironment(Environment::qa);
        QVERIFY(AppConfig::apiBaseUrl() != production);
        QVERIFY(AppConfig::updateAppcastUrl().endsWith(QStringLiteral("/releases/agent/") +
                                                       AppConfig::updatePlatform() +
                                                       QStringLiteral("/qa/appcast.xml")));
        AppConfig::setEnvironment(Environment::dev);
        QCOMPARE(AppConfig::apiBaseUrl(), production);
        QVERIFY(AppConfig::updateAppcastUrl().endsWith(QStringLiteral("/releases/agent/") +
                                                       AppConfig::updatePlatform() +
                                                       QStringLiteral("/dev/appcast.xml")));
        AppConfig::setEnvironment(Environment::production);
    }

    void apiDateTimeIsUtcWithoutZone_data() {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");
        const QTimeZone plusTwo(2 * 3600);
        QTest::newRow("new year in a zone two hours ahead")
            << QDateTime(QDate(2025, 1, 1), QTime(0, 30), plusTwo)
            << QStringLiteral("2024-12-31 22:30:00");
        QTest::newRow("midnight UTC") << QDateTime(QDate(2025, 3, 4), QTime(0, 0), Qt::UTC)
                                      << QStringLiteral("2025-03-04 00:00:00");
        QTest::newRow("fraction dropped")
            << QDateTime(QDate(2025, 3, 4), QTime(10, 5, 9, 999), QTimeZone(3600))
            << QStringLiteral("2025-03-04 09:05:09");
        // Local time of the test's zone (Europe/Berlin), in winter.
        QTest::newRow("local time") << QDateTime(QDate(2025, 3, 4), QTime(10, 5, 9))
                                    << QStringLiteral("2025-03-04 09:05:09");
    }
    void apiDateTimeIsUtcWithoutZone() {
        QFETCH(QDateTime, time);
        QFETCH(QString, text);
        QCOMPARE(PlatformUtils::formatApiDateTime(time), text);
    }

    void durationIsHoursMinutesSeconds() {
        QCOMPARE(PlatformUtils::formatDuration(0), QStringLiteral("00:00:00"));
        QCOMPARE(PlatformUtils::formatDuration(3725), QStringLiteral("01:02:05"));
        QCOMPARE(PlatformUtils::formatDuration(360000), QStringLiteral("100:00:00"));
    }

    void virtualClockRunsTimersInDueOrder() {
        VirtualClock clock(1000);
        QObject context;
        QList<QPair<QString, qint64>> fired;
        clock.singleShot(300, &context, [&] {
            fired.append({QStringLiteral("b"), clock.nowMs()});
        });
        clock.singleShot(100, &context, [&] {
            fired.append({QStringLiteral("a"), clock.nowMs()});
            clock.singleShot(100, &context, [&] {
                fired.append({QStringLiteral("a2"), clock.nowMs()});
            });
        });
        TimerHandle cancelled = clock.singleShot(150, &context, [&] {
            fired.append({QStringLiteral("x"), 0});
        });
        cancelled.cancel();
        {
            QObject gone;
            clock.singleShot(120, &gone, [&] { fired.append({QStringLiteral("gone"), 0}); });
        }
        clock.advance(250);
        QCOMPARE(clock.nowMs(), 1250);
        clock.advance(100);
        const QList<QPair<QString, qint64>> expected{
            {QStringLiteral("a"), 1100}, {QStringLiteral("a2"), 1200}, {QStringLiteral("b"), 1300}};
        QCOMPARE(fired, expected);
    }

    void periodicTimerRepeatsUntilCancelled() {
        VirtualClock clock;
        QObject context;
        int ticks = 0;
        TimerHandle every = clock.every(10000, &context, [&] { ++ticks; });
        clock.advance(35000);
        QCOMPARE(ticks, 3);
        every.cancel();
        clock.advance(100000);
        QCOMPARE(ticks, 3);
    }

    // Text from a server never starts a line of its own in the log, nor hides what follows.
    void logTextStaysOnItsLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("maxLength");
        QTest::addColumn<QString>("logged");
        QTest::newRow("plain") << QStringLiteral("Lisbon — São Paulo") << qsizetype(300)
                               << QStringLiteral("Lisbon — São Paulo");
        QTest::newRow("forged line")
            << QStringLiteral("x\r\n[Sync] _syncAll() done") << qsizetype(300)
            << QStringLiteral("x\\r\\n[Sync] _syncAll() done");
        QTest::newRow("tab, escape and backslash")
            << QStringLiteral("a\tb\x1b[2Jc\\d") << qsizetype(300)
            << QStringLiteral("a\\tb\\u{1b}[2Jc\\d");
        QTest::newRow("direction override and line separator")
            << QStringLiteral("ab\u202Ecd\u2028ef") << qsizetype(300)
            << QStringLiteral("ab\\u{202e}cd\\u{2028}ef");
        QTest::newRow("long, its start only")
            << QString(10, u'x') << qsizetype(4) << QStringLiteral("xxxx… (6 more characters)");
        QTest::newRow("escapes count after the cut")
            << QStringLiteral("\n\n\n\n\n") << qsizetype(2)
            << QStringLiteral("\\n\\n… (3 more characters)");
        QTest::newRow("never half a character") << QStringLiteral("ab\U0001F600cd") << qsizetype(3)
                                                << QStringLiteral("ab… (4 more characters)");
    }
    void logTextStaysOnItsLine() {
        QFETCH(QString, text);
        QFETCH(qsizetype, maxLength);
        QFETCH(QString, logged);
        QCOMPARE(LogText::excerpt(text, maxLength), logged);
    }
};

QTEST_GUILESS_MAIN(CoreTest)
#include "tst_core.moc"
