// Unpacking an update archive: the installer is found, and hostile entries never land.
#include "fake-servers/UpdatePackages.h"
#include "services/updater/ZipInstallerExtractor.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace lumetra;
using namespace Qt::Literals::StringLiterals;
using Entry = fake::UpdatePackages::Entry;

Q_DECLARE_METATYPE(QList<Entry>)

namespace {

struct Outcome {
    QString installer; // relative to the folder
    QString error;
    QStringList log;
};

Outcome extract(const QList<Entry>& entries, const QString& folder,
                ZipInstallerExtractor::Limits limits = {}) {
    Outcome outcome;
    try {
        const QString path = ZipInstallerExtractor::extractBuffer(
            fake::UpdatePackages::zip(entries), folder, limits,
            [&outcome](const QString& line) { outcome.log << line; });
        outcome.installer = QDir(folder).relativeFilePath(path);
    } catch (const std::exception& e) {
        outcome.error = QString::fromUtf8(e.what());
    }
    return outcome;
}

// Every path below root, and whether any of them is a link.
QStringList listing(const QString& root, bool* sawLink) {
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        found << QDir(root).relativeFilePath(it.filePath());
        if (it.fileInfo().isSymLink()) {
            *sawLink = true;
        }
    }
    found.sort();
    return found;
}

} // namespace

class ZipInstallerExtractorTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void findsTheInstaller_data() {
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<QString>("installer");
        QTest::addColumn<QString>("error");
        const QByteArray program = "MZ program";
        QTest::newRow("upper-case .EXE in a sub-folder")
            << QList<Entry>{{u"README.txt"_s, "read me"}, {u"setup/Lumetra Setup.EXE"_s, program}}
            << u"setup/Lumetra Setup.EXE"_s << QString();
        QTest::newRow("first in archive order")
            << QList<Entry>{{u"b/second.pkg"_s, program}, {u"a/first.AppImage"_s, program}}
            << u"b/second.pkg"_s << QString();
        QTest::newRow("backslash names from another system")
            << QList<Entry>{{u"dist\\agent.appimage"_s, program}} << u"dist/agent.appimage"_s
            << QString();
        QTest::newRow("no installer")
            << QList<Entry>{{u"README.txt"_s, "x"}, {u"lib/agent.dll"_s, program}} << QString()
            << u"No installer found in ZIP"_s;
        QTest::newRow("empty archive")
            << QList<Entry>{} << QString() << u"No installer found in ZIP"_s;
    }
    void findsTheInstaller() {
        QFETCH(QList<Entry>, entries);
        QFETCH(QString, installer);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const Outcome outcome = extract(entries, dir.filePath(u"out"_s));
        QCOMPARE(outcome.error, error);
        QCOMPARE(outcome.installer, installer);
        if (!installer.isEmpty()) {
            QFile file(dir.filePath(u"out/"_s + installer));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("MZ program"));
            QCOMPARE(QFileInfo(dir.filePath(u"out"_s)).permissions() & 0x0077, 0);
        }
    }

    // Each hostile entry is refused on its own; a good installer beside it still comes out, and
    // nothing is written outside the folder or as a link.
    void refusesHostileEntries_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("symlink");
        QTest::newRow("climbs out") << u"../../escaped.exe"_s << false;
        QTest::newRow("climbs out after a folder") << u"a/../../escaped.exe"_s << false;
        QTest::newRow("backslash climb") << u"..\\escaped.exe"_s << false;
        QTest::newRow("absolute") << u"/tmp/escaped.exe"_s << false;
        QTest::newRow("drive letter") << u"C:/escaped.exe"_s << false;
        QTest::newRow("drive without slash") << u"c:escaped.exe"_s << false;
        QTest::newRow("symbolic link") << u"link.exe"_s << true;
    }
    void refusesHostileEntries() {
        QFETCH(QString, name);
        QFETCH(bool, symlink);
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"deep/er/out"_s);
        const Outcome alone = extract({{name, "/etc/passwd", symlink}}, folder);
        QCOMPARE(alone.error, u"No installer found in ZIP"_s);
        QVERIFY(alone.log.first().startsWith(u"  Skipped: "_s));

        QTemporaryDir second;
        const QString folder2 = second.filePath(u"deep/er/out"_s);
        const Outcome beside =
            extract({{name, "/etc/passwd", symlink}, {u"good.exe"_s, "MZ"}}, folder2);
        QCOMPARE(beside.error, QString());
        QCOMPARE(beside.installer, u"good.exe"_s);
        bool sawLink = false;
        QCOMPARE(
            listing(second.path(), &sawLink),
            QStringList({u"deep"_s, u"deep/er"_s, u"deep/er/out"_s, u"deep/er/out/good.exe"_s}));
        QVERIFY(!sawLink);
    }

    void doesNotWriteThroughAPlantedLink() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"out"_s);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(dir.filePath(u"elsewhere"_s)));
        QVERIFY(QFile::link(dir.filePath(u"elsewhere"_s), folder + u"/setup"_s));
        QVERIFY(QFile::link(dir.filePath(u"elsewhere/target.exe"_s), folder + u"/direct.exe"_s));
        const Outcome outcome =
            extract({{u"setup/agent.exe"_s, "MZ"}, {u"direct.exe"_s, "MZ"}}, folder);
        QCOMPARE(outcome.error, u"No installer found in ZIP"_s);
        QVERIFY(QDir(dir.filePath(u"elsewhere"_s)).isEmpty());
    }

    void refusesAnArchiveThatExpandsTooFar() {
        QTemporaryDir dir;
        ZipInstallerExtractor::Limits limits;
        limits.maxTotalBytes = 1024 * 1024;
        const QByteArray zeros(8 * 1024 * 1024, '\0');
        const QByteArray archive = fake::UpdatePackages::zip({{u"agent.exe"_s, zeros}});
        QVERIFY(archive.size() < 64 * 1024);
        const Outcome outcome = extract({{u"agent.exe"_s, zeros}}, dir.filePath(u"out"_s), limits);
        QCOMPARE(outcome.error, u"ZIP expands beyond the limit of 1048576 bytes"_s);
        QVERIFY(!QFileInfo::exists(dir.filePath(u"out/agent.exe"_s)));
    }

    void refusesTooManyEntries() {
        QTemporaryDir dir;
        ZipInstallerExtractor::Limits limits;
        limits.maxEntries = 3;
        QList<Entry> entries;
        for (int i = 0; i < 4; ++i) {
            entries.append({u"f%1.txt"_s.arg(i), "x"});
        }
        const Outcome outcome = extract(entries, dir.filePath(u"out"_s), limits);
        QCOMPARE(outcome.error, u"ZIP has too many entries (4, at most 3)"_s);
    }

    void refusesWhatIsNoArchive() {
        QTemporaryDir dir;
        try {
            ZipInstallerExtractor::extractBuffer("not a zip at all", dir.filePath(u"out"_s), {},
                                                 [](const QString&) {});
            QFAIL("a text passed as a ZIP");
        } catch (const std::exception& e) {
            QVERIFY(QString::fromUtf8(e.what()).startsWith(u"Not a readable ZIP archive"_s));
        }
    }
};

QTEST_GUILESS_MAIN(ZipInstallerExtractorTest)
#include "tst_ZipInstallerExtractor.moc"
