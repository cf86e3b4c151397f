// Figures for the session box: open time against the cost of just reading and checksumming
// the file, save latency with the flush, compaction after many replacements, and memory per
// live record. Prints figures; it checks nothing beyond its own sanity.
//
// Usage: bench_store [--dir DIR] [--records N] [--saves N] [--opens N] [--warmups N]
// The folder must be on the disk whose flush latency you want to see (the default is a fresh
// folder under the system's temporary directory).

#include "data/database/BoxBase.h"
#include "data/database/BoxFile.h"
#include "data/database/CodecRegistry.h"
#include "data/database/Frame.h"
#include "data/database/LocalDatabase.h"
#include "data/database/StoreError.h"
#include "data/database/models/EmpSessionModel.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <vector>
#include <zlib.h>

using namespace lumetra;

namespace {

using Clock = std::chrono::steady_clock;

constexpr qint64 kStartMs = 1735689600000; // 2025-01-01 00:00 UTC
constexpr int kFramesPerAppend = 1000;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const auto rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(v.size())));
    return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

double mb(qint64 bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

qint64 residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : -1;
}

// A closed, synced session as the agent leaves thousands of them: shared texts for type,
// employee, task and project, a unique server id.
std::shared_ptr<EmpSessionModel> session(quint32 n, qint64 updatedAtMs) {
    static const QString types[] = {QStringLiteral("WORK"), QStringLiteral("BREAK"),
                                    QStringLiteral("IDLE")};
    const qint64 start = kStartMs + qint64(n) * 600000;
    auto r = std::make_shared<EmpSessionModel>(
        start, QStringLiteral("1042"), QStringLiteral("project-%1").arg(n % 8), types[n % 3], start,
        QStringLiteral("task-%1").arg(n % 40), updatedAtMs);
    r->durationSeconds = 60 + n % 3540;
    r->endTimeMs = start + r->durationSeconds * 1000;
    r->syncToServer = 1;
    r->serverSessionId = QStringLiteral("%1").arg(0x65f0c0de00000000ULL + n, 24, 16, QChar(u'0'));
    return r;
}

// Appends one frame per key, a thousand frames to a flush, through the store's own file
// layer: the bytes adds and saves would write, without a flush per record.
void appendVersions(BoxFile& file, const RecordCodec& codec, quint32 records, qint64 version) {
    QByteArray frames;
    for (quint32 key = 0; key < records; ++key) {
        frames += Frame::encodeValue(key, codec, *session(key, version));
        if ((key + 1) % kFramesPerAppend == 0 || key + 1 == records) {
            file.append(frames);
            frames.clear();
        }
    }
}

QCoro::Task<std::vector<double>> timeSaves(std::shared_ptr<EmpSessionModel> record, int saves) {
    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(saves));
    for (int i = 0; i < saves; ++i) {
        record->updatedAtMs += 1;
        const auto t0 = Clock::now();
        co_await record->save();
        ms.push_back(msSince(t0));
    }
    co_return ms;
}

struct Options {
    QString dir;
    quint32 records = 100000;
    int saves = 10000;
    int opens = 15;
    int warmups = 5;
};

int runBench(const Options& o) {
    const QString name = QString::fromLatin1(LocalDatabase::kSessionsBox);
    auto codecs = std::make_shared<CodecRegistry>();
    CodecRegistry::registerAgentCodecs(*codecs);
    const RecordCodec& codec = *codecs->find(EmpSessionModel::kTypeId);
    const QString dataPath = o.dir + u'/' + BoxFile::dataFileName(name);
    const auto openBox = [&] {
        return QCoro::waitFor(BoxBase::open(o.dir, name, codecs, EmpSessionModel::kTypeId));
    };

    auto t0 = Clock::now();
    {
        BoxReader::Loaded loaded;
        auto file = BoxFile::open(o.dir, name, *codecs, EmpSessionModel::kTypeId, loaded);
        appendVersions(*file, codec, o.records, kStartMs);
        file->close();
    }
    const qint64 builtSize = QFileInfo(dataPath).size();
    std::printf("bench_store: %u session records, %.1f MB, built in %.1f s in %s\n", o.records,
                mb(builtSize), msSince(t0) / 1000.0, qPrintable(o.dir));

    // Memory first, while the heap holds nothing else of size.
    {
        const qint64 before = residentBytes();
        std::shared_ptr<BoxBase> box = openBox();
        const qint64 after = residentBytes();
        std::printf("memory: %.0f bytes per live record (resident %+.1f MB for %lld records)\n",
                    static_cast<double>(after - before) / static_cast<double>(box->length()),
                    mb(after - before), static_cast<long long>(box->length()));
        QCoro::waitFor(box->close());
    }

    // Open and floor alternate, so both see the same page cache and machine load. The first
    // pairs run on memory the process has never touched, which on some machines costs more
    // than the work itself (a first touch of 15 MB has taken 60 ms here); they are shown, and
    // the medians come from the pairs after them.
    std::vector<double> openMs;
    std::vector<double> floorMs;
    quint32 crc = 0;
    for (int i = 0; i < o.warmups + o.opens; ++i) {
        t0 = Clock::now();
        std::shared_ptr<BoxBase> box = openBox();
        openMs.push_back(msSince(t0));
        if (box->length() != o.records) {
            std::fprintf(stderr, "open found %lld records\n",
                         static_cast<long long>(box->length()));
            return 1;
        }
        QCoro::waitFor(box->close());
        box.reset();

        t0 = Clock::now();
        QFile file(dataPath);
        if (!file.open(QIODevice::ReadOnly)) {
            return 1;
        }
        const QByteArray bytes = file.readAll();
        crc = static_cast<quint32>(::crc32(::crc32(0L, Z_NULL, 0),
                                           reinterpret_cast<const Bytef*>(bytes.constData()),
                                           static_cast<uInt>(bytes.size())));
        floorMs.push_back(msSince(t0));
    }
    const auto pairs = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            std::printf(" %.1f/%.1f", openMs[size_t(i)], floorMs[size_t(i)]);
        }
        std::printf("\n");
    };
    std::printf("warm-up open/floor, ms:");
    pairs(0, o.warmups);
    openMs.erase(openMs.begin(), openMs.begin() + o.warmups);
    floorMs.erase(floorMs.begin(), floorMs.begin() + o.warmups);
    const double open = median(openMs);
    const double floor = median(floorMs);
    std::printf("open: median %.1f ms over %d opens (min %.1f, max %.1f)\n", open, o.opens,
                *std::min_element(openMs.begin(), openMs.end()),
                *std::max_element(openMs.begin(), openMs.end()));
    std::printf("floor (read the file + zlib CRC-32): median %.1f ms (crc %08x)\n", floor, crc);
    std::printf("open / floor: %.2f (goal: at most 3)\n", open / floor);
    std::printf("timed open/floor, ms:");
    pairs(0, o.opens);

    {
        std::shared_ptr<BoxBase> box = openBox();
        auto record = std::static_pointer_cast<EmpSessionModel>(box->get(o.records / 2));
        const std::vector<double> ms = QCoro::waitFor(timeSaves(record, o.saves));
        std::printf("save: %d saves of one record, median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                    o.saves, median(ms), percentile(ms, 99),
                    *std::max_element(ms.begin(), ms.end()));
        QCoro::waitFor(box->close());
    }

    {
        BoxReader::Loaded loaded;
        auto file = BoxFile::open(o.dir, name, *codecs, EmpSessionModel::kTypeId, loaded);
        appendVersions(*file, codec, o.records, kStartMs + 1);
        const qint64 before = file->size();
        t0 = Clock::now();
        file->compact();
        const double ms = msSince(t0);
        std::printf("compaction after %u replacements: %.1f ms, %.1f MB -> %.1f MB\n", o.records,
                    ms, mb(before), mb(file->size()));
        file->close();
    }
    std::shared_ptr<BoxBase> box = openBox();
    const bool whole = box->length() == o.records && box->deletedEntries() == 0;
    QCoro::waitFor(box->close());
    if (!whole) {
        std::fprintf(stderr, "the compacted box is not whole\n");
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption dirOption(QStringLiteral("dir"),
                                       QStringLiteral("Folder for the box (default: temporary)."),
                                       QStringLiteral("dir"));
    const QCommandLineOption recordsOption(QStringLiteral("records"),
                                           QStringLiteral("Records in the box."),
                                           QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption savesOption(QStringLiteral("saves"), QStringLiteral("Timed saves."),
                                         QStringLiteral("n"), QStringLiteral("10000"));
    const QCommandLineOption opensOption(QStringLiteral("opens"), QStringLiteral("Timed opens."),
                                         QStringLiteral("n"), QStringLiteral("15"));
    const QCommandLineOption warmupsOption(QStringLiteral("warmups"),
                                           QStringLiteral("Opens before the timed ones."),
                                           QStringLiteral("n"), QStringLiteral("5"));
    parser.addOptions({dirOption, recordsOption, savesOption, opensOption, warmupsOption});
    parser.process(app);

    Options o;
    o.records = parser.value(recordsOption).toUInt();
    o.saves = parser.value(savesOption).toInt();
    o.opens = parser.value(opensOption).toInt();
    o.warmups = parser.value(warmupsOption).toInt();
    QTemporaryDir temporary;
    o.dir = parser.isSet(dirOption) ? parser.value(dirOption) : temporary.path();
    if (o.records == 0 || o.saves <= 0 || o.opens <= 0 || o.warmups < 0 || o.dir.isEmpty()) {
        parser.showHelp(2);
    }
    if (QFileInfo::exists(o.dir + u'/' + BoxFile::dataFileName(QStringLiteral("emp_sessions")))) {
        std::fprintf(stderr, "%s already holds a session box\n", qPrintable(o.dir));
        return 2;
    }
    try {
        return runBench(o);
    } catch (const StoreError& e) {
        std::fprintf(stderr, "store error: %s\n", e.what());
        return 1;
    }
}
