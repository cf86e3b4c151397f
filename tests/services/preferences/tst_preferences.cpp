#include "services/preferences/Preferences.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using lumetra::Preferences;

class PreferencesTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void valuesReachTheFileAtOnce() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.ini"));
        Preferences preferences(path);
        preferences.setScreenshotsPerHour(12);
        preferences.setAutoStartTaskId(QStringLiteral("task-9"));
        preferences.setLoginLocation(QStringLiteral("Porto"));

        // Read while the writer is still alive: nothing waits for a destructor to flush.
        const Preferences other(path);
        QCOMPARE(other.screenshotsPerHour(), std::optional<int>(12));
        QCOMPARE(other.autoStartTaskId(), std::optional<QString>(QStringLiteral("task-9")));
        QCOMPARE(other.loginLocation(), std::optional<QString>(QStringLiteral("Porto")));

        const QSettings raw(path, QSettings::IniFormat);
        QCOMPARE(raw.value(QStringLiteral("screenshots_per_hour")).toInt(), 12);
        QCOMPARE(raw.value(QStringLiteral("auto_start_task_id")).toString(),
                 QStringLiteral("task-9"));
        QCOMPARE(raw.value(QStringLiteral("login_location")).toString(), QStringLiteral("Porto"));
    }

    void noneRemovesTheKey() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.ini"));
        Preferences preferences(path);
        preferences.setAutoStartTaskId(QStringLiteral("task-9"));
        preferences.setLoginLocation(QStringLiteral("Porto"));

        preferences.setAutoStartTaskId(std::nullopt);

        const Preferences other(path);
        QCOMPARE(other.autoStartTaskId(), std::nullopt);
        QVERIFY(!other.contains(QStringLiteral("auto_start_task_id")));
        QCOMPARE(other.loginLocation(), std::optional<QString>(QStringLiteral("Porto")));
    }

    void rateThatIsNotAnIntegerReadsAsNone_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("expected"); // -1: none
        QTest::newRow("integer") << QVariant(6) << 6;
        QTest::newRow("digits") << QVariant(QStringLiteral("10")) << 10;
        QTest::newRow("words") << QVariant(QStringLiteral("six")) << -1;
        QTest::newRow("empty") << QVariant(QString()) << -1;
    }

    void rateThatIsNotAnIntegerReadsAsNone() {
        QFETCH(QVariant, stored);
        QFETCH(int, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.ini"));
        {
            QSettings raw(path, QSettings::IniFormat);
            raw.setValue(QStringLiteral("screenshots_per_hour"), stored);
        }
        const Preferences preferences(path);
        QCOMPARE(preferences.screenshotsPerHour(),
                 expected < 0 ? std::nullopt : std::optional<int>(expected));
    }
};

QTEST_GUILESS_MAIN(PreferencesTest)
#include "tst_preferences.moc"
