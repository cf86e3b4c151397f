// Power cuts under the store: whatever the drive had not been told to keep is lost, whole or
// torn at a sector, and the next start must still show every write that was reported done and
// nothing that is garbled.
#include "PowerCutFileCalls.h"
#include "data/database/BoxBase.h"
#include "data/database/BoxFile.h"
#include "data/database/StoreError.h"
#include "data/database/models/EmpActivityModel.h"
#include "support/LogCapture.h"
#include "support/TestCoro.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <random>
#include <set>

namespace lumetra {

namespace {

constexpr qint64 kBaseMs = 1735689600000;
const QString kBox = QStringLiteral("emp_activities");

int envInt(const char* name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}

// A screenshot record whose every field follows from its birth (kept in sessionLocalId) and
// its version (kept in createdAtMs); every sixth birth carries a screenshot-sized image.
struct Shot {
    qint64 birth;
    qint64 version;
    bool operator==(const Shot&) const = default;
};

QString imageText(const Shot& s) {
    const qsizetype size =
        s.birth % 6 == 0 ? 150000 + (s.version * 7919) % 250000 : 40 + (s.version * 37) % 3000;
    const QString unit = QStringLiteral("%1/%2+").arg(s.version).arg(s.birth);
    QString text;
    text.reserve(size + unit.size());
    while (text.size() < size) {
        text += unit;
    }
    text.truncate(size);
    return text;
}

void fill(EmpActivityModel& r, const Shot& s) {
    r.member = QStringLiteral("emp-%1").arg(s.birth);
    r.sessionLocalId = s.birth;
    r.activityType = QStringLiteral("SCREENSHOT");
    r.imageBase64 = imageText(s);
    r.thumbnailBase64 = QStringLiteral("thumb-%1").arg(s.version);
    r.synced = s.version % 2;
    r.timestampMs = kBaseMs + s.birth;
    r.createdAtMs = kBaseMs + s.version;
}

// `image` is the record's image as its frame holds it: the box keeps it in the file.
std::optional<Shot> shotOf(const EmpActivityModel& r, const QByteArray& image) {
    if (!r.sessionLocalId) {
        return std::nullopt;
    }
    const Shot s{*r.sessionLocalId, r.createdAtMs - kBaseMs};
    EmpActivityModel want;
    fill(want, s);
    const bool whole = r.member == want.member && r.activityType == want.activityType &&
                       image == want.imageBase64.utf8() &&
                       r.thumbnailBase64 == want.thumbnailBase64 && r.synced == want.synced &&
                       r.timestampMs == want.timestampMs && !r.field5 && !r.field6;
    return whole ? std::optional<Shot>(s) : std::nullopt;
}

// The one write that may have been under way when the power went: per key, what it would
// have left (none for a deletion).
using InFlight = std::map<quint32, std::optional<Shot>>;

} // namespace

class PowerCutTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        CodecRegistry::registerAgentCodecs(*m_codecs);
    }

    void everyReportedWriteSurvivesACut() {
        const int rounds = envInt("LUMETRA_POWER_CUTS", 150);
        const auto seed = static_cast<quint32>(envInt("LUMETRA_POWER_CUT_SEED", 20261215));
        qInfo("power cuts: %d rounds, seed %u", rounds, seed);
        std::mt19937 rng(seed);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString home = dir.filePath(QStringLiteral("store"));

        std::map<quint32, Shot> promised; // reported done, or seen at the last reopen
        qint64 version = 0;
        int done = 0;
        int largeWritten = 0;
        int multiDeletes = 0;
        int compactions = 0;
        int cutsInCompaction = 0;
        for (int round = 0; round < rounds; ++round) {
            test::PowerCutFileCalls calls(rng());
            calls.cutAtChange(std::uniform_int_distribution<int>(1, 90)(rng));
            InFlight inFlight;
            std::optional<Shot> addInFlight; // its key is the box's to choose
            std::shared_ptr<BoxBase> box;
            try {
                box = test::await(
                    BoxBase::open(home, kBox, m_codecs, EmpActivityModel::kTypeId, {&calls}));
            } catch (const StoreError&) {
                QVERIFY2(calls.isCut(), "the box failed to open with the power on");
            }
            while (box && !calls.isCut()) {
                const QList<quint32> keys = box->keys();
                const int dice = std::uniform_int_distribution<int>(0, 99)(rng);
                const qint64 before = box->deletedEntries();
                inFlight.clear();
                addInFlight.reset();
                try {
                    if (keys.isEmpty() || dice < 25) {
                        const Shot shot{++version, version};
                        auto record = std::make_shared<EmpActivityModel>();
                        fill(*record, shot);
                        addInFlight = shot;
                        const quint32 key = test::await(box->add(record));
                        promised[key] = shot;
                        largeWritten += shot.birth % 6 == 0 ? 1 : 0;
                    } else if (dice < 88) {
                        const quint32 key =
                            keys[std::uniform_int_distribution<qsizetype>(0, keys.size() - 1)(rng)];
                        auto record = std::static_pointer_cast<EmpActivityModel>(box->get(key));
                        const Shot shot{promised.at(key).birth, ++version};
                        fill(*record, shot);
                        inFlight = {{key, shot}};
                        test::await(record->save());
                        promised[key] = shot;
                    } else {
                        QList<quint32> doomed;
                        const int count = std::uniform_int_distribution<int>(1, 4)(rng);
                        for (int i = 0; i < count; ++i) {
                            doomed << keys[std::uniform_int_distribution<qsizetype>(0, keys.size() -
                                                                                           1)(rng)];
                        }
                        for (quint32 key : doomed) {
                            inFlight[key] = std::nullopt;
                        }
                        test::await(box->deleteAll(doomed));
                        for (quint32 key : doomed) {
                            promised.erase(key);
                        }
                        multiDeletes += std::set<quint32>(doomed.begin(), doomed.end()).size() > 1;
                    }
                    ++done;
                    inFlight.clear();
                    addInFlight.reset();
                    if (box->deletedEntries() < before) {
                        ++compactions;
                    }
                } catch (const StoreError&) {
                    QVERIFY2(calls.isCut(), "a write failed with the power on");
                }
            }
            if (calls.cutDuring().contains(QStringLiteral(".boxc")) ||
                calls.cutDuring().startsWith(QStringLiteral("rename"))) {
                ++cutsInCompaction;
            }
            if (box) {
                try {
                    test::await(box->close());
                } catch (const StoreError&) {
                }
                box.reset();
            }

            // The next start, on the disk the cut left.
            test::LogCapture log;
            std::shared_ptr<BoxBase> reopened;
            try {
                reopened =
                    test::await(BoxBase::open(home, kBox, m_codecs, EmpActivityModel::kTypeId));
            } catch (const StoreError& e) {
                QFAIL(qPrintable(QStringLiteral("round %1 (cut at %2): the box does not open: %3")
                                     .arg(round)
                                     .arg(calls.cutDuring(), e.message())));
            }
            const QString where =
                QStringLiteral("round %1, cut at %2").arg(round).arg(calls.cutDuring());
            std::map<quint32, Shot> found;
            for (quint32 key : reopened->keys()) {
                const auto record = std::static_pointer_cast<EmpActivityModel>(reopened->get(key));
                const QByteArray image = test::await(reopened->readHeldText(key, 3));
                const std::optional<Shot> shot = shotOf(*record, image);
                QVERIFY2(shot, qPrintable(where + QStringLiteral(": key %1 is garbled").arg(key)));
                found[key] = *shot;
            }
            std::set<quint32> allKeys;
            for (const auto& [key, shot] : promised) {
                allKeys.insert(key);
            }
            for (const auto& [key, shot] : found) {
                allKeys.insert(key);
            }
            for (quint32 key : allKeys) {
                std::optional<Shot> want;
                if (promised.contains(key)) {
                    want = promised.at(key);
                }
                std::optional<Shot> got;
                if (found.contains(key)) {
                    got = found.at(key);
                }
                const auto flight = inFlight.find(key);
                const bool allowed = got == want ||
                                     (flight != inFlight.end() && got == flight->second) ||
                                     (!want && got && got == addInFlight);
                QVERIFY2(allowed,
                         qPrintable(where + QStringLiteral(": key %1 holds %2, promised %3")
                                                .arg(key)
                                                .arg(got ? got->version : -1)
                                                .arg(want ? want->version : -1)));
            }
            promised = found;
            test::await(reopened->close());
        }
        qInfo("power cuts: %d writes reported done, %d screenshot-sized adds, %d multi-key "
              "deletes, %d compactions, %d cuts during a compaction",
              done, largeWritten, multiDeletes, compactions, cutsInCompaction);
        QVERIFY(largeWritten > 0);
        QVERIFY(multiDeletes > 0);
        QVERIFY(compactions > 0);
        QVERIFY(cutsInCompaction > 0);
    }

private:
    std::shared_ptr<CodecRegistry> m_codecs = std::make_shared<CodecRegistry>();
};

} // namespace lumetra

QTEST_GUILESS_MAIN(lumetra::PowerCutTest)
#include "tst_power_cut.moc"
