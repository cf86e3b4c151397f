// Where update files go and how the update log is written.
#include "core/VirtualClock.h"
#include "services/updater/UpdateAttempt.h"
#include "services/updater/UpdateFolder.h"
#include "services/updater/UpdateLog.h"
#include "support/LogCapture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace lumetra;
using namespace Qt::Literals::StringLiterals;

class UpdateFilesTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void logTimeFormat_data() {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<QString>("text");
        const qint64 base = QDateTime(QDate(2025, 3, 4), QTime(9, 15, 2)).toMSecsSinceEpoch();
        QTest::newRow("milliseconds only") << (base + 123) * 1000 << u"2025-03-04 09:15:02.123"_s;
        QTest::newRow("with microseconds")
            << (base + 123) * 1000 + 456 << u"2025-03-04 09:15:02.123456"_s;
        QTest::newRow("leading zero microseconds")
            << (base + 5) * 1000 + 7 << u"2025-03-04 09:15:02.005007"_s;
        QTest::newRow("whole second") << base * 1000 << u"2025-03-04 09:15:02.000"_s;
    }
    void logTimeFormat() {
        QFETCH(qint64, micros);
        QFETCH(QString, text);
        QCOMPARE(UpdateLog::formatTime(micros), text);
    }

    void logAppendsAndEchoes() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"lumetra_update.log"_s);
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier line\n");
        old.close();
        const qint64 at = QDateTime(QDate(2025, 3, 4), QTime(9, 15, 2, 250)).toMSecsSinceEpoch();
        VirtualClock clock(at);
        UpdateLog log(path, clock);
        test::LogCapture capture;
        log.write(u"=== Lumetra Agent Update Log ==="_s);
        log.write(u"Download complete  "_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 u"earlier line\n[2025-03-04 09:15:02.250] === Lumetra Agent Update Log ===\n"
                 u"[2025-03-04 09:15:02.250] Download complete  \n"_s);
        QVERIFY(capture.contains(u"[2025-03-04 09:15:02.250] Download complete"_s));
    }

    // A server's text in a message cannot start a line of its own in the log or the terminal.
    void logKeepsEachMessageOnOneLine() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"lumetra_update.log"_s);
        VirtualClock clock(QDateTime(QDate(2025, 3, 4), QTime(9, 15, 2)).toMSecsSinceEpoch());
        UpdateLog log(path, clock);
        test::LogCapture capture;
        log.write(
            u"Download URL: https://u/a.zip\n[2025-03-04 09:15:03.000] Download complete\r"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 u"[2025-03-04 09:15:02.000] Download URL: https://u/a.zip\\n"
                 u"[2025-03-04 09:15:03.000] Download complete\\r\n"_s);
        QCOMPARE(capture.lines().size(), 1);
        QVERIFY(!capture.lines().first().contains(u'\n'));
    }

    void folderIsPrivate() {
        QTemporaryDir dir;
        const QString folder = UpdateFolder::ensureIn(dir.path());
        QCOMPARE(QFileInfo(folder).fileName(), u"lumetra-update"_s);
        QCOMPARE(QFileInfo(folder).permissions().toInt() & 0x0077, 0);
        // A folder left open by an earlier version is closed again.
        QFile::setPermissions(folder, QFileDevice::Permissions(0x7777));
        QCOMPARE(UpdateFolder::ensureIn(dir.path()), folder);
        QCOMPARE(QFileInfo(folder).permissions().toInt() & 0x0077, 0);
    }

    // Earlier attempts' downloads, partial files and extraction folders go; the log and
    // anything that is not the updater's stay.
    void leftoversOfEarlierAttemptsAreRemoved() {
        QTemporaryDir dir;
        const QDir folder(dir.path());
        const auto touch = [&folder](const QString& name) {
            QFile file(folder.filePath(name));
            return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
        };
        for (const QString& name :
             {u"lumetra_update.log"_s, u"lumetra_update.zip"_s, u"lumetra_update.appimage"_s,
              u"lumetra_update.zip.Ab12Cd"_s, u"notes.txt"_s}) {
            QVERIFY(touch(name));
        }
        QVERIFY(folder.mkpath(u"lumetra_extracted_1700000000000/Lumetra-0.2.0"_s));
        QVERIFY(touch(u"lumetra_extracted_1700000000000/Lumetra-0.2.0/a.AppImage"_s));
        QVERIFY(folder.mkpath(u"lumetra_extracted_1700000000999"_s));
        QVERIFY(folder.mkpath(u"keep"_s));

        UpdateAttempt::removeLeftovers(folder.path());

        QCOMPARE(
            folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
            QStringList({u"keep"_s, u"lumetra_update.log"_s, u"notes.txt"_s}));
    }

    void folderRefusesAPlantedLink() {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(u"elsewhere"_s)));
        QVERIFY(QFile::link(dir.filePath(u"elsewhere"_s), dir.filePath(u"lumetra-update"_s)));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, UpdateFolder::ensureIn(dir.path()));
    }
};

QTEST_GUILESS_MAIN(UpdateFilesTest)
#include "tst_UpdateFiles.moc"
