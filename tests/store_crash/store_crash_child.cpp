// Writes session records into a store folder until it is killed. After each write the store
// reports done it prints one line, flushed at once, so whatever the killer read is a promise
// the store made:
//   ready <live records>          the store is open
//   put <key> <birth> <version>   the key now holds that version (an add when it is new)
//   intent-del <key>              a deletion is issued and may land at any moment
//   del <key>                     the deletion is done
//   compacted                     a compaction ran during the last batch of writes
// Usage: store_crash_child <folder> <seed> <version floor>

#include "SessionPattern.h"
#include "core/VirtualClock.h"
#include "data/database/LocalDatabase.h"
#include "data/database/StoreError.h"
#include "data/database/daos/SessionsDao.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <qcoro/qcorotask.h>
#include <random>
#include <vector>

using namespace lumetra;
namespace Pattern = lumetra::test::SessionPattern;

namespace {

// Ends the run in case nobody kills it.
constexpr int kMaxWrites = 100000;
constexpr size_t kMinLive = 20;
constexpr size_t kMaxLive = 120;

void report(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

QCoro::Task<void> addOne(Box<EmpSessionModel> box, qint64 birth) {
    std::shared_ptr<EmpSessionModel> record = Pattern::make(birth, birth);
    const quint32 key = co_await box.add(record);
    report(QStringLiteral("put %1 %2 %3").arg(key).arg(birth).arg(birth));
}

QCoro::Task<void> replaceOne(std::shared_ptr<EmpSessionModel> record, qint64 version) {
    const quint32 key = record->key().value();
    const qint64 birth = Pattern::birthOf(*record);
    Pattern::fill(*record, birth, version);
    co_await record->save();
    report(QStringLiteral("put %1 %2 %3").arg(key).arg(birth).arg(version));
}

QCoro::Task<void> deleteOne(Box<EmpSessionModel> box, quint32 key) {
    report(QStringLiteral("intent-del %1").arg(key));
    co_await box.remove(key);
    report(QStringLiteral("del %1").arg(key));
}

QCoro::Task<void> run(QString folder, quint32 seed, qint64 floor) {
    VirtualClock clock(Pattern::kBaseMs);
    LocalDatabase database(folder, clock);
    co_await database.initialize();
    Box<EmpSessionModel> box = database.sessionsDao().box();

    std::vector<quint32> live;
    qint64 version = floor;
    for (const auto& record : box.values()) {
        live.push_back(record->key().value());
        version = std::max(version, Pattern::versionOf(*record));
    }
    report(QStringLiteral("ready %1").arg(live.size()));

    std::mt19937 rng(seed);
    const auto chance = [&rng](int percent) {
        return std::uniform_int_distribution<int>(0, 99)(rng) < percent;
    };
    int writes = 0;
    while (writes < kMaxWrites) {
        // A few writes in flight at once, so a compaction can fall between queued writes.
        const int batch = std::uniform_int_distribution<int>(1, 3)(rng);
        std::vector<QCoro::Task<void>> inFlight;
        std::vector<quint32> touched;
        const qint64 deletedBefore = box.base().deletedEntries();
        for (int i = 0; i < batch; ++i) {
            if (live.size() < kMinLive || (live.size() < kMaxLive && chance(10))) {
                inFlight.push_back(addOne(box, ++version));
                continue;
            }
            const size_t at = std::uniform_int_distribution<size_t>(0, live.size() - 1)(rng);
            const quint32 key = live[at];
            if (std::find(touched.begin(), touched.end(), key) != touched.end()) {
                continue;
            }
            touched.push_back(key);
            if (chance(5)) {
                live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
                inFlight.push_back(deleteOne(box, key));
            } else {
                inFlight.push_back(replaceOne(box.get(key), ++version));
            }
        }
        for (auto& task : inFlight) {
            co_await std::move(task);
        }
        writes += static_cast<int>(inFlight.size());
        // Adds happen at the end of the list; the keys they got are only known now.
        live.clear();
        for (quint32 key : box.keys()) {
            live.push_back(key);
        }
        if (box.base().deletedEntries() < deletedBefore) {
            report(QStringLiteral("compacted"));
        }
    }
    co_await database.close();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: store_crash_child <folder> <seed> <version floor>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const quint32 seed = QByteArray(argv[2]).toUInt();
    const qint64 floor = QByteArray(argv[3]).toLongLong();
    try {
        QCoro::waitFor(run(folder, seed, floor));
    } catch (const StoreError& e) {
        std::fprintf(stderr, "store error: %s\n", e.what());
        return 1;
    }
    return 0;
}
