#include "services/preferences/Preferences.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using lumetra::Preferences;
using namespace Qt::StringLiterals;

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

    // The file is the employee's alone, new or left readable by an older version.
    void fileIsPrivate_data() {
        QTest::addColumn<bool>("existedReadable");
        QTest::newRow("new") << false;
        QTest::newRow("existing, readable by others") << true;
    }
    void fileIsPrivate() {
        QFETCH(bool, existedReadable);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("config/preferences.ini"));
        if (existedReadable) {
            QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("config"))));
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("[General]\nlogin_location=Porto\n");
            old.close();
            QVERIFY(old.setPermissions(old.permissions() | QFileDevice::ReadOther));
        }
        Preferences preferences(path);
        preferences.setLoginLocation(QStringLiteral("Lisbon"));
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther;
        QCOMPARE(QFile(path).permissions() & others, QFileDevice::Permissions());
        QCOMPARE(Preferences(path).loginLocation(), std::optional<QString>(u"Lisbon"_s));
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
