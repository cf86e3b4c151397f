// The sorted table that holds a box's records: every mix of assigns and removes, settled at
// any point, must agree with a plain ordered map.
#include "data/database/RecordTable.h"

#include <QRandomGenerator>
#include <QTest>
#include <map>

using namespace lumetra;

namespace {

class Marker final : public StoredObject {
public:
    int typeId() const override { return 0; }
};

} // namespace

class RecordTableTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void agreesWithAnOrderedMap_data() {
        QTest::addColumn<quint32>("keyRange");
        QTest::addColumn<int>("ascendingPercent"); // share of assigns that take a new highest key
        QTest::addColumn<int>("removePercent");
        QTest::addColumn<int>("settlePercent");
        QTest::newRow("mostly appends") << 1000u << 90 << 10 << 5;
        QTest::newRow("few keys, many replacements") << 16u << 10 << 30 << 10;
        QTest::newRow("keys below the highest, rarely settled") << 5000u << 0 << 20 << 1;
        QTest::newRow("removals outweigh") << 64u << 20 << 60 << 20;
    }
    void agreesWithAnOrderedMap() {
        QFETCH(quint32, keyRange);
        QFETCH(int, ascendingPercent);
        QFETCH(int, removePercent);
        QFETCH(int, settlePercent);
        QRandomGenerator random(keyRange * 7 + quint32(removePercent));
        RecordTable table;
        std::map<quint32, std::shared_ptr<StoredObject>> expected;
        quint32 highest = 0;
        for (int step = 0; step < 4000; ++step) {
            const int roll = int(random.bounded(100));
            const quint32 key =
                int(random.bounded(100)) < ascendingPercent ? ++highest : random.bounded(keyRange);
            highest = std::max(highest, key);
            if (roll < removePercent) {
                const auto it = expected.find(key);
                const std::shared_ptr<StoredObject> want =
                    it == expected.end() ? nullptr : it->second;
                QCOMPARE(table.remove(key), want);
                expected.erase(key);
            } else {
                auto record = std::make_shared<Marker>();
                const auto it = expected.find(key);
                const std::shared_ptr<StoredObject> want =
                    it == expected.end() ? nullptr : it->second;
                QCOMPARE(table.assign(key, record), want);
                expected[key] = record;
            }
            QCOMPARE(table.size(), qsizetype(expected.size()));
            QCOMPARE(table.find(key), expected.count(key) ? expected[key] : nullptr);
            if (int(random.bounded(100)) < settlePercent) {
                table.settle();
                compareListing(table, expected);
            }
        }
        for (quint32 key = 0; key <= highest + 1; ++key) {
            const auto it = expected.find(key);
            QCOMPARE(table.find(key), it == expected.end() ? nullptr : it->second);
        }
        table.settle();
        compareListing(table, expected);
    }

    // Building a table from a file's changes in their own memory must leave what applying
    // them one by one leaves, and count the same replaced and deleted entries.
    void replayMatchesApplyingEachChange_data() {
        QTest::addColumn<quint32>("keyRange");
        QTest::addColumn<int>("deletePercent");
        QTest::newRow("ascending, no deletions") << 0u << 0;
        QTest::newRow("few keys, many replacements") << 12u << 20;
        QTest::newRow("wide keys, mostly deletions") << 3000u << 70;
    }
    void replayMatchesApplyingEachChange() {
        QFETCH(quint32, keyRange);
        QFETCH(int, deletePercent);
        QRandomGenerator random(keyRange + quint32(deletePercent));
        RecordTable::Entries changes;
        RecordTable applied;
        qint64 droppedApplying = 0;
        for (quint32 step = 0; step < 3000; ++step) {
            const quint32 key = keyRange == 0 ? step : random.bounded(keyRange);
            std::shared_ptr<StoredObject> record;
            if (int(random.bounded(100)) >= deletePercent) {
                record = std::make_shared<Marker>();
            }
            changes.push_back({key, record});
            const bool present = applied.find(key) != nullptr;
            if (record) {
                applied.assign(key, record);
            } else {
                applied.remove(key);
            }
            droppedApplying += present ? 1 : 0;
        }
        applied.settle();
        qint64 dropped = 0;
        const RecordTable replayed = RecordTable::replay(std::move(changes), dropped);
        QCOMPARE(dropped, droppedApplying);
        QCOMPARE(replayed.size(), applied.size());
        std::map<quint32, std::shared_ptr<StoredObject>> expected;
        for (const RecordTable::Entry& e : applied.entries()) {
            expected.emplace(e.key, e.record);
        }
        compareListing(replayed, expected);
        for (quint32 key = 0; key < keyRange + 2; ++key) {
            QCOMPARE(replayed.find(key), applied.find(key));
        }
    }

private:
    static void compareListing(const RecordTable& table,
                               const std::map<quint32, std::shared_ptr<StoredObject>>& expected) {
        QCOMPARE(table.entries().size(), expected.size());
        auto want = expected.begin();
        for (const RecordTable::Entry& e : table.entries()) {
            QCOMPARE(e.key, want->first);
            QCOMPARE(e.record, want->second);
            ++want;
        }
    }
};

QTEST_GUILESS_MAIN(RecordTableTest)
#include "tst_record_table.moc"
