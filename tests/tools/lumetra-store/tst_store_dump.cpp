// The store's support tool: JSON lines of the live records, the summary, and never a change
// to the file it reads.
#include "StoreDump.h"
#include "data/database/BoxBase.h"
#include "data/database/BoxFile.h"
#include "data/database/LocalDatabase.h"
#include "data/database/models/ApplicationsUsedModel.h"
#include "data/database/models/EmpActivityModel.h"
#include "data/database/models/EmpClockinOutModel.h"
#include "data/database/models/EmpSessionModel.h"
#include "support/TestCoro.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <zlib.h>

using namespace lumetra;
using test::await;

namespace {

// Hand-made bytes, written independently of the store's own encoder.
QByteArray le32(quint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) {
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    return b;
}

QByteArray none() {
    return QByteArray(1, '\0');
}

QByteArray integer(double v) {
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    QByteArray b(1, '\1');
    for (int i = 0; i < 8; ++i) {
        b += static_cast<char>((bits >> (8 * i)) & 0xFF);
    }
    return b;
}

QByteArray text(const QByteArray& utf8) {
    return '\4' + le32(static_cast<quint32>(utf8.size())) + utf8;
}

using Fields = QList<std::pair<int, QByteArray>>;

// Type byte, field count, then the number/value pairs as given.
QByteArray record(int typeId, const Fields& fields) {
    QByteArray b;
    b += static_cast<char>(32 + typeId);
    b += static_cast<char>(fields.size());
    for (const auto& [number, value] : fields) {
        b += static_cast<char>(number);
        b += value;
    }
    return b;
}

QByteArray frame(quint32 key, const QByteArray& value, char keyKind = '\0') {
    QByteArray b =
        le32(static_cast<quint32>(4 + 5 + value.size() + 4)) + keyKind + le32(key) + value;
    const auto crc =
        ::crc32(0, reinterpret_cast<const Bytef*>(b.constData()), static_cast<uInt>(b.size()));
    return b + le32(static_cast<quint32>(crc));
}

QByteArray deletion(quint32 key) {
    return frame(key, {});
}

Fields sessionFields(qint64 start, const QByteArray& employee = "E-17") {
    return {{0, text("WORK")},   {1, text(employee)}, {2, none()},          {3, none()},
            {4, integer(start)}, {5, none()},         {6, integer(0)},      {7, none()},
            {8, integer(0)},     {9, none()},         {10, integer(start)}, {11, integer(start)}};
}

QByteArray sessionFrame(quint32 key, qint64 start = 1700000000000) {
    return frame(key, record(0, sessionFields(start)));
}

Fields without(Fields fields, int number) {
    fields.removeIf([&](const auto& f) { return f.first == number; });
    return fields;
}

Fields with(Fields fields, int number, const QByteArray& value) {
    for (auto& f : fields) {
        if (f.first == number) {
            f.second = value;
        }
    }
    return fields;
}

std::shared_ptr<EmpSessionModel> openSession(qint64 startMs) {
    return std::make_shared<EmpSessionModel>(startMs, QStringLiteral("E-17"), std::nullopt,
                                             QStringLiteral("WORK"), startMs, std::nullopt,
                                             startMs);
}

// One record of each kind with values chosen to show nulls, unnamed fields and big integers.
std::shared_ptr<StoredObject> sample(int typeId) {
    switch (typeId) {
    case EmpActivityModel::kTypeId: {
        auto r = std::make_shared<EmpActivityModel>();
        r->member = QStringLiteral("E-17");
        r->sessionLocalId = 4;
        r->activityType = QStringLiteral("SCREENSHOT");
        r->imageBase64 = QStringLiteral("iVBORw0KGgo=");
        r->field6 = QStringLiteral("x");
        r->synced = 1;
        r->timestampMs = 1700000000000;
        r->createdAtMs = 1700000000000;
        return r;
    }
    case ApplicationsUsedModel::kTypeId: {
        auto r = std::make_shared<ApplicationsUsedModel>();
        r->member = QStringLiteral("E-17");
        r->appTitle = QStringLiteral("Editor");
        r->windowTitle = QStringLiteral("notes.txt \u2014 Editor");
        r->durationSeconds = 42;
        r->startTimeMs = 1700000000000;
        r->endTimeMs = 1700000042000;
        r->createdAtMs = 1700000000000;
        r->processId = 4242;
        return r;
    }
    case EmpClockinOutModel::kTypeId: {
        auto r = std::make_shared<EmpClockinOutModel>();
        r->field0 = QStringLiteral("in");
        r->field1 = -5;
        r->field5 = 9007199254740992; // 2^53
        r->field6 = QStringLiteral("t");
        r->field7 = 1;
        return r;
    }
    default:
        return openSession(1700000000123);
    }
}

QString boxName(int typeId) {
    const char* names[] = {LocalDatabase::kSessionsBox, LocalDatabase::kActivitiesBox,
                           LocalDatabase::kWindowLogsBox, LocalDatabase::kAttendanceBox};
    return QString::fromLatin1(names[typeId]);
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString keysOf(const QByteArray& lines) {
    QStringList keys;
    for (const QByteArray& line : lines.split('\n')) {
        if (!line.isEmpty()) {
            const double key = QJsonDocument::fromJson(line).object().value(u"key").toDouble(-1);
            keys << QString::number(static_cast<qint64>(key));
        }
    }
    return keys.join(u',');
}

struct DumpResult {
    int status;
    QByteArray out;
    QByteArray err;
};

} // namespace

class StoreDumpTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        CodecRegistry::registerAgentCodecs(*m_codecs);
    }

    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void sessionsWrittenByTheStore() {
        const QString path = m_dir->filePath(BoxFile::dataFileName(boxName(0)));
        {
            auto box = await(BoxBase::open(m_dir->path(), boxName(0), m_codecs, 0));
            await(box->add(openSession(1700000000123)));
            auto closed = std::make_shared<EmpSessionModel>(
                1700000100000, QString(), QStringLiteral("P-2"), QStringLiteral("BREAK"),
                1700000100000, QStringLiteral("T-9"), 1700000100000);
            await(box->add(closed));
            await(box->add(openSession(1700000200000)));
            closed->endTimeMs = 1700000160000;
            closed->durationSeconds = 60;
            closed->notes = QStringLiteral("a \"quoted\" note\nline 2");
            closed->syncToServer = 1;
            closed->serverSessionId = QStringLiteral("null");
            closed->updatedAtMs = 1700000160500;
            await(closed->save());
            await(box->remove(2));
            await(box->close());
        }

        const DumpResult r = dumpFile(path);
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QByteArray(R"({"key": 0, "typeId": 0, "fields": {"sessionType": "WORK", )"
                                   R"("employee": "E-17", "taskId": null, "project": null, )"
                                   R"("startTimeMs": 1700000000123, "endTimeMs": null, )"
                                   R"("durationSeconds": 0, "notes": null, "syncToServer": 0, )"
                                   R"("serverSessionId": null, "createdAtMs": 1700000000123, )"
                                   R"("updatedAtMs": 1700000000123}})"
                                   "\n"
                                   R"({"key": 1, "typeId": 0, "fields": {"sessionType": "BREAK", )"
                                   R"("employee": "", "taskId": "T-9", "project": "P-2", )"
                                   R"("startTimeMs": 1700000100000, "endTimeMs": 1700000160000, )"
                                   R"("durationSeconds": 60, )"
                                   "\"notes\": \"a \\\"quoted\\\" note\\nline 2\", "
                                   R"("syncToServer": 1, "serverSessionId": "null", )"
                                   R"("createdAtMs": 1700000100000, "updatedAtMs": 1700000160500}})"
                                   "\n"));
        const qint64 bytes = QFileInfo(path).size();
        QCOMPARE(r.err, QStringLiteral("2 live records, 2 deleted entries, %1 file bytes, "
                                       "no damaged tail\n")
                            .arg(bytes)
                            .toUtf8());

        // The counts are the ones the store itself arrives at when it opens the file.
        auto reopened = await(BoxBase::open(m_dir->path(), boxName(0), m_codecs, 0));
        QCOMPARE(reopened->length(), 2);
        QCOMPARE(reopened->deletedEntries(), 2);
        await(reopened->close());
    }

    void unnamedFieldsUseTheirNumbers_data() {
        QTest::addColumn<int>("typeId");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("activity") << EmpActivityModel::kTypeId
                                  << QByteArray(R"({"key": 0, "typeId": 1, "fields": {)"
                                                R"("member": "E-17", "sessionLocalId": 4, )"
                                                R"("activityType": "SCREENSHOT", )"
                                                R"("imageBase64": "iVBORw0KGgo=", )"
                                                R"("thumbnailBase64": null, "5": null, )"
                                                R"("6": "x", "7": 0, "8": 0, "synced": 1, )"
                                                R"("timestampMs": 1700000000000, )"
                                                R"("createdAtMs": 1700000000000}})"
                                                "\n");
        QTest::newRow("window log")
            << ApplicationsUsedModel::kTypeId
            << QByteArray(R"({"key": 0, "typeId": 2, "fields": {"member": "E-17", )"
                          R"("sessionLocalId": null, "appTitle": "Editor", )"
                          R"("windowTitle": "notes.txt )"
                          "\xE2\x80\x94"
                          R"( Editor", "winUrl": null, "5": null, "durationSeconds": 42, )"
                          R"("startTimeMs": 1700000000000, "endTimeMs": 1700000042000, )"
                          R"("synced": 0, "createdAtMs": 1700000000000, "processId": 4242}})"
                          "\n");
        QTest::newRow("clock-in/out")
            << EmpClockinOutModel::kTypeId
            << QByteArray(R"({"key": 0, "typeId": 3, "fields": {"0": "in", "1": -5, "2": null, )"
                          R"("3": "", "4": 0, "5": 9007199254740992, "6": "t", "7": 1}})"
                          "\n");
    }

    void unnamedFieldsUseTheirNumbers() {
        QFETCH(int, typeId);
        QFETCH(QByteArray, line);
        auto box = await(BoxBase::open(m_dir->path(), boxName(typeId), m_codecs, typeId));
        await(box->add(sample(typeId)));
        await(box->close());

        const DumpResult r = dumpFile(m_dir->filePath(BoxFile::dataFileName(boxName(typeId))));
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, line);
    }

    void absentFieldsShowAsTheStoreReadsThem_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("fields");
        const Fields full = sessionFields(5);
        QTest::newRow("optional texts absent")
            << record(0, without(without(full, 2), 3))
            << QByteArray(R"("sessionType": "WORK", "employee": "E-17", "taskId": null, )"
                          R"("project": null, "startTimeMs": 5, "endTimeMs": null, )"
                          R"("durationSeconds": 0, "notes": null, "syncToServer": 0, )"
                          R"("serverSessionId": null, "createdAtMs": 5, "updatedAtMs": 5)");
        QTest::newRow("defaults absent or none")
            << record(0, with(without(full, 8), 6, none()))
            << QByteArray(R"("sessionType": "WORK", "employee": "E-17", "taskId": null, )"
                          R"("project": null, "startTimeMs": 5, "endTimeMs": null, )"
                          R"("durationSeconds": 0, "notes": null, "syncToServer": 0, )"
                          R"("serverSessionId": null, "createdAtMs": 5, "updatedAtMs": 5)");
        QTest::newRow("unknown numbers ignored, repeated number keeps the last")
            << record(0, full + Fields{{14, text("extra")}, {200, integer(1)}, {4, integer(9)}})
            << QByteArray(R"("sessionType": "WORK", "employee": "E-17", "taskId": null, )"
                          R"("project": null, "startTimeMs": 9, "endTimeMs": null, )"
                          R"("durationSeconds": 0, "notes": null, "syncToServer": 0, )"
                          R"("serverSessionId": null, "createdAtMs": 5, "updatedAtMs": 5)");
        QTest::newRow("negative and fractional integers")
            << record(0, with(with(full, 6, integer(-3)), 8, integer(1.75)))
            << QByteArray(R"("sessionType": "WORK", "employee": "E-17", "taskId": null, )"
                          R"("project": null, "startTimeMs": 5, "endTimeMs": null, )"
                          R"("durationSeconds": -3, "notes": null, "syncToServer": 1, )"
                          R"("serverSessionId": null, "createdAtMs": 5, "updatedAtMs": 5)");
    }

    void absentFieldsShowAsTheStoreReadsThem() {
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, fields);
        const DumpResult r = dumpBytes(frame(3, value));
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, R"({"key": 3, "typeId": 0, "fields": {)" + fields + "}}\n");
    }

    void textsAreEscapedJson_data() {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("plain") << QByteArray("E-17") << QByteArray(R"("E-17")");
        QTest::newRow("quote and backslash")
            << QByteArray(R"(say "C:\temp")") << QByteArray("\"say \\\"C:\\\\temp\\\"\"");
        QTest::newRow("control characters") << QByteArray("a\nb\tc\rd\be\ff\x01g\x1f")
                                            << QByteArray(R"("a\nb\tc\rd\be\ff\u0001g\u001f")");
        QTest::newRow("non-ASCII") << QByteArray("J\xC3\xBCrgen \xF0\x9F\x98\x80")
                                   << QByteArray("\"J\xC3\xBCrgen \xF0\x9F\x98\x80\"");
        QTest::newRow("broken UTF-8 as the agent reads it") << QByteArray("a\xFF"
                                                                          "b")
                                                            << QByteArray("\"a\xEF\xBF\xBD"
                                                                          "b\"");
        QTest::newRow("NUL byte") << QByteArray("x\0y", 3) << QByteArray(R"("x\u0000y")");
    }

    void textsAreEscapedJson() {
        QFETCH(QByteArray, utf8);
        QFETCH(QByteArray, json);
        const DumpResult r = dumpBytes(frame(0, record(0, sessionFields(1, utf8))));
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains(R"("employee": )" + json + ", "), r.out.constData());
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(doc.object().value(u"fields").toObject().value(u"employee").toString(),
                 QString::fromUtf8(utf8));
    }

    void summaryCountsLikeTheStore_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("live");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<QString>("counts");
        QTest::newRow("empty file") << QByteArray() << QString() << 0 << 0
                                    << QStringLiteral("0 live records, 0 deleted entries");
        QTest::newRow("deletion of an absent key")
            << deletion(5) << QString() << 0 << 0
            << QStringLiteral("0 live records, 0 deleted entries");
        QTest::newRow("replaced twice, then deleted")
            << sessionFrame(1) + sessionFrame(1, 2) + sessionFrame(1, 3) + deletion(1) << QString()
            << 0 << 3 << QStringLiteral("0 live records, 3 deleted entries");
        QTest::newRow("deleted twice counts once")
            << sessionFrame(1) + deletion(1) + deletion(1) << QString() << 0 << 1
            << QStringLiteral("0 live records, 1 deleted entry");
        QTest::newRow("added again after deletion")
            << sessionFrame(1) + deletion(1) + sessionFrame(1) + sessionFrame(2)
            << QStringLiteral("1,2") << 2 << 1 << QStringLiteral("2 live records, 1 deleted entry");
        QTest::newRow("one record") << sessionFrame(4) << QStringLiteral("4") << 1 << 0
                                    << QStringLiteral("1 live record, 0 deleted entries");
        QTest::newRow("keys in ascending order, not file order")
            << sessionFrame(7) + sessionFrame(3) + sessionFrame(4000000000u) + sessionFrame(5)
            << QStringLiteral("3,5,7,4000000000") << 4 << 0
            << QStringLiteral("4 live records, 0 deleted entries");
    }

    void summaryCountsLikeTheStore() {
        QFETCH(QByteArray, file);
        QFETCH(QString, keys);
        QFETCH(int, live);
        QFETCH(int, deleted);
        QFETCH(QString, counts);
        const QString path = m_dir->filePath(BoxFile::dataFileName(boxName(0)));
        QVERIFY(writeFile(path, file));

        const DumpResult r = dumpFile(path);
        QCOMPARE(r.status, 0);
        QCOMPARE(keysOf(r.out), keys);
        QCOMPARE(r.err, QStringLiteral("%1, %2 file bytes, no damaged tail\n")
                            .arg(counts)
                            .arg(file.size())
                            .toUtf8());

        auto box = await(BoxBase::open(m_dir->path(), boxName(0), m_codecs, 0));
        QCOMPARE(box->length(), live);
        QCOMPARE(box->deletedEntries(), deleted);
        await(box->close());
    }

    void damagedTailIsReportedNotFatal_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("damagedFrom");
        const QByteArray first = sessionFrame(0);
        const QByteArray second = sessionFrame(1);
        const int good = static_cast<int>(first.size());
        QByteArray badCrc = second;
        badCrc[badCrc.size() - 1] = static_cast<char>(badCrc.back() ^ 0x40);
        QByteArray flippedPayload = second;
        flippedPayload[20] = static_cast<char>(flippedPayload[20] ^ 1);

        QTest::newRow("torn last frame")
            << first + second.left(second.size() - 3) << QStringLiteral("0") << good;
        QTest::newRow("bad checksum, later frames lost")
            << first + badCrc + sessionFrame(2) << QStringLiteral("0") << good;
        QTest::newRow("payload bit flipped")
            << first + flippedPayload << QStringLiteral("0") << good;
        QTest::newRow("length below 8")
            << first + le32(7) + QByteArray(12, '\0') << QStringLiteral("0") << good;
        QTest::newRow("length past the end")
            << first + le32(1000) + QByteArray(20, '\0') << QStringLiteral("0") << good;
        QTest::newRow("fewer than 4 bytes left")
            << first + second + QByteArray("\x01\x02", 2) << QStringLiteral("0,1")
            << good + static_cast<int>(second.size());
        QTest::newRow("damaged from the first byte") << QByteArray(30, '\xFF') << QString() << 0;
    }

    void damagedTailIsReportedNotFatal() {
        QFETCH(QByteArray, file);
        QFETCH(QString, keys);
        QFETCH(int, damagedFrom);
        const QString path = m_dir->filePath(BoxFile::dataFileName(boxName(0)));
        QVERIFY(writeFile(path, file));

        const DumpResult r = dumpFile(path);
        QCOMPARE(r.status, StoreDump::kExitDamaged);
        QCOMPARE(keysOf(r.out), keys);
        QVERIFY2(r.err.endsWith(QStringLiteral(" %1 file bytes, damaged tail from byte %2\n")
                                    .arg(file.size())
                                    .arg(damagedFrom)
                                    .toUtf8()),
                 r.err.constData());
        QCOMPARE(readFile(path), file);

        // Opening the box cuts the file exactly where the dump says the damage begins.
        auto box = await(BoxBase::open(m_dir->path(), boxName(0), m_codecs, 0));
        QCOMPARE(QFileInfo(path).size(), damagedFrom);
        await(box->close());
    }

    void undecodableFrameFails_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");
        const QByteArray first = sessionFrame(0);
        const int second = static_cast<int>(first.size());
        const Fields full = sessionFields(5);
        QTest::newRow("unknown type id")
            << first + frame(1, record(9, full)) + deletion(1)
            << QStringLiteral("Frame at byte %1: Unknown type id 9.").arg(second);
        QTest::newRow("missing required field")
            << frame(0, record(0, without(full, 4)))
            << QStringLiteral("Frame at byte 0: Missing required field 4 (startTimeMs) of "
                              "EmpSessionModel.");
        QTest::newRow("wrong type") << frame(0, record(0, with(full, 10, text("5"))))
                                    << QStringLiteral("Frame at byte 0: Field 10 (createdAtMs) "
                                                      "of EmpSessionModel has the wrong type.");
        QTest::newRow("none in a required field")
            << frame(0, record(0, with(full, 1, none())))
            << QStringLiteral("Frame at byte 0: Field 1 (employee) of EmpSessionModel has the "
                              "wrong type.");
        QTest::newRow("value that is not a record")
            << frame(0, text("WORK"))
            << QStringLiteral("Frame at byte 0: Value type 4 is not a "
                              "record.");
        QTest::newRow("record cut short inside a checked frame")
            << frame(0, record(0, full).chopped(3))
            << QStringLiteral("Frame at byte 0: Not enough bytes available.");
        QTest::newRow("text key") << frame(0, record(0, full), '\1')
                                  << QStringLiteral("Frame at byte 0: Text keys are not "
                                                    "supported in this store.");
        QTest::newRow("two kinds in one box")
            << first + frame(1, record(3, {{0, text("in")},
                                           {1, integer(1)},
                                           {3, text("")},
                                           {4, integer(0)},
                                           {5, integer(0)},
                                           {7, integer(0)}}))
            << QStringLiteral("Frame at byte %1: A record of type id 3 where type id 0 belongs.")
                   .arg(second);
    }

    void undecodableFrameFails() {
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        const QString path = m_dir->filePath(QStringLiteral("broken.box"));
        QVERIFY(writeFile(path, file));

        const DumpResult r = dumpFile(path);
        QCOMPARE(r.status, 1);
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(QString::fromUtf8(r.err),
                 QStringLiteral("lumetra-store: %1: %2\n").arg(path, reason));
        QCOMPARE(readFile(path), file);
    }

    void unreadablePathFails_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing file") << QStringLiteral("missing.box");
        QTest::newRow("folder") << QStringLiteral(".");
    }

    void unreadablePathFails() {
        QFETCH(QString, name);
        const QString path = m_dir->filePath(name);
        const DumpResult r = dumpFile(path);
        QCOMPARE(r.status, 1);
        QCOMPARE(r.out, QByteArray());
        QVERIFY2(
            r.err.startsWith(QStringLiteral("lumetra-store: %1: cannot read: ").arg(path).toUtf8()),
            r.err.constData());
        QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("missing.box"))));
    }

    void readsABoxAnAgentHoldsOpen() {
        auto box = await(BoxBase::open(m_dir->path(), boxName(0), m_codecs, 0));
        await(box->add(openSession(1)));
        await(box->add(openSession(2)));

        const DumpResult r = dumpFile(m_dir->filePath(BoxFile::dataFileName(boxName(0))));
        QCOMPARE(r.status, 0);
        QCOMPARE(keysOf(r.out), QStringLiteral("0,1"));
        QVERIFY(QFileInfo::exists(m_dir->filePath(BoxFile::lockFileName(boxName(0)))));
        await(box->close());
    }

    void toolLeavesATornBoxUntouched() {
        const QString path = m_dir->filePath(BoxFile::dataFileName(boxName(0)));
        {
            auto box = await(BoxBase::open(m_dir->path(), boxName(0), m_codecs, 0));
            for (qint64 start : {10, 20, 30}) {
                await(box->add(openSession(start)));
            }
            await(box->close());
        }
        const qint64 intact = QFileInfo(path).size() / 3 * 2;
        QVERIFY(QFile::resize(path, QFileInfo(path).size() - 3));
        const QByteArray before = readFile(path);
        const QStringList entries = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden);

        const DumpResult r = runTool({QStringLiteral("dump"), path});
        QCOMPARE(r.status, 3);
        QCOMPARE(keysOf(r.out), QStringLiteral("0,1"));
        QCOMPARE(r.err, QStringLiteral("2 live records, 0 deleted entries, %1 file bytes, damaged "
                                       "tail from byte %2\n")
                            .arg(before.size())
                            .arg(intact)
                            .toUtf8());
        QCOMPARE(readFile(path), before);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden), entries);
        QVERIFY(!QFileInfo::exists(m_dir->filePath(BoxFile::lockFileName(boxName(0)))));
    }

    void toolExitStatus_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        const QString usage = QString::fromUtf8(StoreDump::usageText());
        const QString file = QStringLiteral("%FILE");
        QVERIFY(usage.startsWith(QStringLiteral("usage: lumetra-store dump FILE\n")));
        QVERIFY(usage.contains(QStringLiteral("3 the file has a damaged tail")));
        QTest::newRow("no arguments") << QStringList() << QByteArray() << 2 << usage;
        QTest::newRow("unknown command")
            << QStringList{QStringLiteral("show"), file} << sessionFrame(0) << 2 << usage;
        QTest::newRow("extra argument")
            << QStringList{QStringLiteral("dump"), file, file} << sessionFrame(0) << 2 << usage;
        QTest::newRow("missing file")
            << QStringList{QStringLiteral("dump"), file} << QByteArray() << 1
            << QStringLiteral("lumetra-store: %FILE: cannot read: No such file or directory\n");
        QTest::newRow("unknown type id")
            << QStringList{QStringLiteral("dump"), file} << frame(0, record(9, {})) << 1
            << QStringLiteral("lumetra-store: %FILE: Frame at byte 0: Unknown type id 9.\n");
        // Not a box at all: nothing is accepted, and the status says so.
        QByteArray noise(4096, Qt::Uninitialized);
        quint32 state = 0x2545F491u;
        for (char& c : noise) {
            state = state * 1664525u + 1013904223u;
            c = static_cast<char>(state >> 24);
        }
        QTest::newRow("random bytes")
            << QStringList{QStringLiteral("dump"), file} << noise << 3
            << QStringLiteral("0 live records, 0 deleted entries, 4096 file bytes, damaged tail "
                              "from byte 0\n");
        QTest::newRow("zeros") << QStringList{QStringLiteral("dump"), file} << QByteArray(100, '\0')
                               << 3
                               << QStringLiteral("0 live records, 0 deleted entries, 100 file "
                                                 "bytes, damaged tail from byte 0\n");
        QTest::newRow("a text file")
            << QStringList{QStringLiteral("dump"), file}
            << QByteArray("Dear support,\nthe agent does not start.\n") << 3
            << QStringLiteral("0 live records, 0 deleted entries, 40 file bytes, damaged tail "
                              "from byte 0\n");
        QTest::newRow("one byte")
            << QStringList{QStringLiteral("dump"), file} << QByteArray(1, 'x') << 3
            << QStringLiteral("0 live records, 0 deleted entries, 1 file byte, damaged tail from "
                              "byte 0\n");
    }

    void toolExitStatus() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, file);
        QFETCH(int, status);
        QFETCH(QString, err);
        const QString path = m_dir->filePath(QStringLiteral("x.box"));
        if (!file.isEmpty()) {
            QVERIFY(writeFile(path, file));
        }
        args.replaceInStrings(QStringLiteral("%FILE"), path);

        const DumpResult r = runTool(args);
        QCOMPARE(r.status, status);
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(QString::fromUtf8(r.err), QString(err).replace(QStringLiteral("%FILE"), path));
    }

private:
    DumpResult dumpFile(const QString& path) const {
        QBuffer out;
        QBuffer err;
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        const int status = StoreDump(*m_codecs).dumpFile(path, out, err);
        return {status, out.data(), err.data()};
    }

    DumpResult dumpBytes(const QByteArray& bytes) const {
        const QString path = m_dir->filePath(QStringLiteral("bytes.box"));
        if (!writeFile(path, bytes)) {
            return {-1, {}, {}};
        }
        return dumpFile(path);
    }

    static DumpResult runTool(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral(LUMETRA_STORE_TOOL), args);
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit) {
            return {-1, {}, p.readAllStandardError()};
        }
        return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
    }

    std::shared_ptr<CodecRegistry> m_codecs = std::make_shared<CodecRegistry>();
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(StoreDumpTest)
#include "tst_store_dump.moc"
