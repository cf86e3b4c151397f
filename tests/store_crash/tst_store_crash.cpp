#include "SessionPattern.h"
#include "WriteLedger.h"
#include "core/VirtualClock.h"
#include "data/database/BoxFile.h"
#include "data/database/Frame.h"
#include "data/database/LocalDatabase.h"
#include "data/database/StoreError.h"
#include "data/database/daos/SessionsDao.h"
#include "data/database/models/EmpSessionModelAdapter.h"
#include "support/LogCapture.h"
#include "support/TestCoro.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <random>

namespace lumetra {

namespace {

namespace Pattern = test::SessionPattern;

constexpr int kDefaultKills = 220;
constexpr quint32 kDefaultSeed = 20250307;
constexpr int kStartUpTimeoutMs = 60000; // a sanitizer build starts slowly on a busy machine
const QString kRecovering = QStringLiteral("Recovering corrupted box.");

int envInt(const char* name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}

// Collects the child's output until the deadline, the child's end, or `done` holds.
void readUntil(QProcess& child, QByteArray& out, QDeadlineTimer deadline,
               const std::function<bool(const QByteArray&)>& done = {}) {
    while (!deadline.hasExpired() && child.state() == QProcess::Running) {
        if (done && done(out)) {
            return;
        }
        child.waitForReadyRead(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0)));
        out += child.readAllStandardOutput();
    }
    out += child.readAllStandardOutput();
}

// What a power cut in the middle of an append leaves behind: part of a frame, or a whole
// frame with a damaged byte. Appends to the data file; returns its size before.
qint64 tearTail(const QString& dataPath, std::mt19937& rng, qint64 version) {
    const EmpSessionModelAdapter codec;
    const auto record = Pattern::make(version, version);
    QByteArray frame = Frame::encodeValue(0x7fffffff, codec, *record);
    if (rng() % 2 == 0) {
        frame.truncate(std::uniform_int_distribution<qsizetype>(1, frame.size() - 1)(rng));
    } else {
        const auto at = std::uniform_int_distribution<qsizetype>(0, frame.size() - 1)(rng);
        frame[at] = static_cast<char>(frame[at] ^ 0x5a);
    }
    QFile file(dataPath);
    const qint64 before = file.size();
    if (!file.open(QIODevice::Append) || file.write(frame) != frame.size()) {
        return -1;
    }
    return before;
}

} // namespace

class StoreCrashTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // A writer killed at any moment (while opening, writing, or compacting) never loses or
    // garbles a write it was told is done, and the store always opens again.
    void killedWriterKeepsEveryReportedWrite();
};

void StoreCrashTest::killedWriterKeepsEveryReportedWrite() {
    const int kills = envInt("LUMETRA_CRASH_KILLS", kDefaultKills);
    const auto seed = static_cast<quint32>(envInt("LUMETRA_CRASH_SEED", kDefaultSeed));
    qInfo().noquote() << QStringLiteral("[crash] seed %1, %2 kills").arg(seed).arg(kills);
    std::mt19937 rng(seed);
    const auto chance = [&rng](int percent) {
        return std::uniform_int_distribution<int>(0, 99)(rng) < percent;
    };

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString box = QString::fromLatin1(LocalDatabase::kSessionsBox);
    const QString dataPath = dir.filePath(BoxFile::dataFileName(box));
    const QString compactionPath = dir.filePath(BoxFile::compactionFileName(box));

    test::WriteLedger ledger;
    int earlyKills = 0;
    int midCompaction = 0;
    int tornByKill = 0;
    int torn = 0;
    int tornForWriter = 0;
    QElapsedTimer elapsed;
    elapsed.start();

    for (int round = 0; round < kills; ++round) {
        const QString where = QStringLiteral("round %1 (seed %2): ").arg(round).arg(seed);
        ledger.startRound();
        // Half the torn tails are left for the writer, which must cut them off and append
        // after the last good frame.
        if (QFile::exists(dataPath) && chance(10)) {
            QVERIFY2(tearTail(dataPath, rng, ledger.floor() + 1) >= 0,
                     qPrintable(where + QStringLiteral("could not tear")));
            ++tornForWriter;
        }
        QProcess child;
        child.setProgram(QStringLiteral(LUMETRA_STORE_CRASH_CHILD));
        child.setArguments({dir.path(), QString::number(rng()), QString::number(ledger.floor())});
        child.start();
        QVERIFY2(child.waitForStarted(), qPrintable(where + child.errorString()));

        QByteArray out;
        const bool early = chance(10);
        if (early) {
            ++earlyKills;
            const int delay = std::uniform_int_distribution<int>(0, 15)(rng);
            readUntil(child, out, QDeadlineTimer(delay));
        } else {
            readUntil(child, out, QDeadlineTimer(kStartUpTimeoutMs),
                      [](const QByteArray& o) { return o.contains("ready "); });
            const int delay = std::uniform_int_distribution<int>(3, 60)(rng);
            readUntil(child, out, QDeadlineTimer(delay));
        }
        QVERIFY2(child.state() == QProcess::Running,
                 qPrintable(where + QStringLiteral("the writer stopped by itself: ") +
                            QString::fromUtf8(child.readAllStandardError())));
        child.kill();
        QVERIFY(child.waitForFinished(kStartUpTimeoutMs));
        out += child.readAllStandardOutput();

        const QString reportError = ledger.takeReport(out);
        QVERIFY2(reportError.isEmpty(), qPrintable(where + reportError));
        QVERIFY2(early || ledger.sawReady(), qPrintable(where + QStringLiteral("no ready line")));

        if (QFile::exists(compactionPath)) {
            ++midCompaction;
        }
        qint64 sizeBeforeTear = -1;
        if (QFile::exists(dataPath) && chance(10)) {
            sizeBeforeTear = tearTail(dataPath, rng, ledger.floor() + 1);
            QVERIFY2(sizeBeforeTear >= 0, qPrintable(where + QStringLiteral("could not tear")));
            ++torn;
        }

        test::LogCapture log;
        VirtualClock clock(Pattern::kBaseMs);
        LocalDatabase database(dir.path(), clock);
        try {
            test::await(database.initialize());
        } catch (const StoreError& e) {
            QFAIL(qPrintable(where + QStringLiteral("reopen failed: ") + e.message()));
        }
        const QString checkError = ledger.checkAndAdopt(database.sessionsDao().box());
        test::await(database.close());
        QVERIFY2(checkError.isEmpty(), qPrintable(where + checkError));

        const int recovered = log.count(kRecovering);
        QVERIFY2(recovered <= 1, qPrintable(where + QStringLiteral("recovered more than once")));
        if (sizeBeforeTear >= 0) {
            QVERIFY2(recovered == 1, qPrintable(where + QStringLiteral("torn tail not noticed")));
            QVERIFY2(QFileInfo(dataPath).size() <= sizeBeforeTear,
                     qPrintable(where + QStringLiteral("torn tail not cut off")));
        } else {
            tornByKill += recovered;
        }
        QVERIFY2(!QFile::exists(compactionPath),
                 qPrintable(where + QStringLiteral("a stale compaction file survived the open")));
    }

    // Without these the run proved little: the kills must have landed among real writes and
    // compactions (on a starved machine most compactions die before they are reported).
    QVERIFY2(ledger.compactionsReported() + midCompaction > 0, "no compaction ran");
    QVERIFY2(ledger.writesReported() >= kills / 2, "too few writes between kills");
    qInfo().noquote()
        << QStringLiteral("[crash] %1 kills (%2 right after start) in %3 s: %4 writes and %5 "
                          "deletions reported, %6 compactions, %7 kills left a compaction "
                          "file, %8 tails torn by a kill, %9 torn on purpose before a reopen and "
                          "%10 before a writer")
               .arg(kills)
               .arg(earlyKills)
               .arg(static_cast<double>(elapsed.elapsed()) / 1000.0, 0, 'f', 1)
               .arg(ledger.writesReported())
               .arg(ledger.deletionsReported())
               .arg(ledger.compactionsReported())
               .arg(midCompaction)
               .arg(tornByKill)
               .arg(torn)
               .arg(tornForWriter);
}

} // namespace lumetra

QTEST_GUILESS_MAIN(lumetra::StoreCrashTest)
#include "tst_store_crash.moc"
