// The log file support reads: every line the terminal gets, with its time, private to the
// employee, and never growing past a few files of a fixed size.
#include "core/LogFile.h"
#include "core/VirtualClock.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace lumetra;

namespace {

constexpr qint64 k20250304At090509Utc = 1741079109000;

QStringList linesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                             QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                             QFileDevice::WriteOther | QFileDevice::ExeOther;

} // namespace

class LogFileTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        qSetMessagePattern(QStringLiteral("%{message}"));
    }
    void cleanup() { LogFile::uninstall(); }

    void linesReachTheTerminalAndTheFileWithTheirTime() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data/logs"));
        VirtualClock clock(k20250304At090509Utc);
        test::LogCapture terminal;
        QVERIFY(LogFile::install(folder, clock));
        qInfo().noquote() << QStringLiteral("[Sync] _syncAll() done");
        clock.advance(1500);
        qWarning().noquote() << QStringLiteral("[Session] two\nlines");

        QVERIFY(terminal.contains(QStringLiteral("[Sync] _syncAll() done")));
        const QString path = QDir(folder).filePath(LogFile::fileName());
        QCOMPARE(linesOf(path),
                 (QStringList{QStringLiteral("2025-03-04T09:05:09.000Z [Sync] _syncAll() done"),
                              QStringLiteral("2025-03-04T09:05:10.500Z [Session] two lines")}));
        QCOMPARE(QFile(path).permissions() & kOthers, QFileDevice::Permissions());
        QCOMPARE(QFile(folder).permissions() & kOthers, QFileDevice::Permissions());

        // After uninstall the terminal alone gets lines.
        LogFile::uninstall();
        qInfo().noquote() << QStringLiteral("[Sync] after");
        QVERIFY(terminal.contains(QStringLiteral("[Sync] after")));
        QCOMPARE(linesOf(path).size(), 2);
    }

    // Each file stays under its size; the oldest lines go when the kept files are full.
    void rollsOverBySize() {
        QTemporaryDir dir;
        VirtualClock clock(k20250304At090509Utc);
        constexpr qint64 maxBytes = 200;
        QVERIFY(LogFile::install(dir.path(), clock, maxBytes, 2));
        for (int i = 0; i < 40; ++i) {
            qInfo().noquote() << QStringLiteral("[Test] line %1").arg(i, 2, 10, QLatin1Char('0'));
        }
        const QString path = dir.filePath(LogFile::fileName());
        QStringList kept;
        for (const QString& name :
             {path + QStringLiteral(".2"), path + QStringLiteral(".1"), path}) {
            QVERIFY2(QFile::exists(name), qPrintable(name));
            QVERIFY(QFileInfo(name).size() <= maxBytes);
            QCOMPARE(QFile(name).permissions() & kOthers, QFileDevice::Permissions());
            kept << linesOf(name);
        }
        QVERIFY(!QFile::exists(path + QStringLiteral(".3")));
        // The newest lines, in order, with none missing between them.
        QVERIFY(kept.last().endsWith(QStringLiteral("[Test] line 39")));
        const int first = kept.first().right(2).toInt();
        QVERIFY(first > 0);
        for (int i = 0; i < kept.size(); ++i) {
            QVERIFY2(kept.at(i).endsWith(
                         QStringLiteral("line %1").arg(first + i, 2, 10, QLatin1Char('0'))),
                     qPrintable(kept.at(i)));
        }
    }

    void folderThatCannotBeMadeLeavesTheTerminal() {
        QTemporaryDir dir;
        // A file where the folder should be: refused whoever runs the test.
        QFile blocker(dir.filePath(QStringLiteral("logs")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        VirtualClock clock(k20250304At090509Utc);
        test::LogCapture terminal;
        QVERIFY(!LogFile::install(blocker.fileName(), clock));
        qInfo().noquote() << QStringLiteral("[Sync] still here");
        QVERIFY(terminal.contains(QStringLiteral("[Sync] still here")));
    }
};

QTEST_GUILESS_MAIN(LogFileTest)
#include "tst_log_file.moc"
