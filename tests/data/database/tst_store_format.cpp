// Byte-level checks of frames and records against bytes built outside this code base.
#include "data/database/BinaryReader.h"
#include "data/database/BoxReader.h"
#include "data/database/CodecRegistry.h"
#include "data/database/Frame.h"
#include "data/database/StoreError.h"
#include "data/database/TextPool.h"
#include "data/database/ValueCodec.h"
#include "data/database/models/EmpSessionModel.h"

#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstring>

using namespace lumetra;

namespace {

// Session key 3: WORK, employee "emp-7", task "42", no project, start/end 40 minutes apart,
// 2400 s, no notes, unsynced, server id "srv-9"; made with Python's struct and zlib.
const QByteArray kSessionFrame = QByteArray::fromHex(
    "770000000003000000200c000404000000574f524b010405000000656d702d37020402000000343203000401"
    "0000a853fd56794205010000989dff56794206010000000000c0a2400700080100000000000000000904050000"
    "007372762d390a010000a853fd5679420b010040b79dff567942d501dbf0");
const QByteArray kDeletionFrameKey5 = QByteArray::fromHex("0d0000000005000000cb039820");

std::shared_ptr<EmpSessionModel> sampleSession() {
    auto s = std::make_shared<EmpSessionModel>(1741338000000, QStringLiteral("emp-7"), std::nullopt,
                                               QStringLiteral("WORK"), 1741338000000,
                                               QStringLiteral("42"), 1741340400500);
    s->endTimeMs = 1741340400000;
    s->durationSeconds = 2400;
    s->serverSessionId = QStringLiteral("srv-9");
    return s;
}

// Re-frames a record body (type byte onwards) under key 0 with a correct length and CRC.
QByteArray frameWithBody(const QByteArray& body) {
    QByteArray f;
    const quint32 length = static_cast<quint32>(4 + 5 + body.size() + 4);
    for (int i = 0; i < 4; ++i) {
        f.append(static_cast<char>((length >> (8 * i)) & 0xFF));
    }
    f.append('\0').append(QByteArray(4, '\0')).append(body);
    const quint32 crc = Frame::crc32(f);
    for (int i = 0; i < 4; ++i) {
        f.append(static_cast<char>((crc >> (8 * i)) & 0xFF));
    }
    return f;
}

// A session record body (type byte onwards) from its fields in the order given.
QByteArray sessionBody(const QList<std::pair<int, QByteArray>>& fields) {
    QByteArray body = QByteArray::fromHex("20");
    body.append(static_cast<char>(fields.size()));
    for (const auto& [number, value] : fields) {
        body.append(static_cast<char>(number)).append(value);
    }
    return body;
}

QByteArray textValue(const QByteArray& utf8) {
    QByteArray v = QByteArray::fromHex("04");
    const auto n = static_cast<quint32>(utf8.size());
    for (int i = 0; i < 4; ++i) {
        v.append(static_cast<char>((n >> (8 * i)) & 0xFF));
    }
    return v + utf8;
}

QByteArray intValue(double d) {
    QByteArray v = QByteArray::fromHex("01");
    quint64 bits = 0;
    std::memcpy(&bits, &d, sizeof d);
    for (int i = 0; i < 8; ++i) {
        v.append(static_cast<char>((bits >> (8 * i)) & 0xFF));
    }
    return v;
}

const QByteArray kNone = QByteArray::fromHex("00");

} // namespace

class StoreFormatTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { CodecRegistry::registerAgentCodecs(m_codecs); }

    void deletionFrameMatchesHandBuiltBytes() {
        QCOMPARE(Frame::encodeDeletion(5), kDeletionFrameKey5);
        const Frame::Decoded d = Frame::decode(kDeletionFrameKey5);
        QVERIFY(d.isDeletion);
        QCOMPARE(d.key, 5u);
    }

    void sessionFrameMatchesHandBuiltBytes() {
        const auto session = sampleSession();
        QCOMPARE(Frame::encodeValue(3, *m_codecs.find(0), *session).toHex(), kSessionFrame.toHex());
    }

    void sessionFrameDecodesToTheSameRecord() {
        QCOMPARE(Frame::acceptedLength(kSessionFrame, 0), std::optional<qsizetype>(119));
        const Frame::Decoded d = Frame::decode(kSessionFrame);
        const BoxReader::ValueFrame v =
            BoxReader::decodeValue(d.key, d.valueType, d.record, m_codecs);
        TextPool pool;
        auto s = std::static_pointer_cast<EmpSessionModel>(v.codec->read(v.fields, pool));
        QCOMPARE(d.key, 3u);
        QCOMPARE(s->sessionType, QStringLiteral("WORK"));
        QCOMPARE(s->employee, QStringLiteral("emp-7"));
        QCOMPARE(s->taskId, std::optional<QString>(QStringLiteral("42")));
        QVERIFY(!s->project);
        QCOMPARE(s->startTimeMs, 1741338000000);
        QCOMPARE(s->endTimeMs, std::optional<qint64>(1741340400000));
        QCOMPARE(s->durationSeconds, 2400);
        QVERIFY(!s->notes);
        QCOMPARE(s->syncToServer, 0);
        QCOMPARE(s->serverSessionId, std::optional<QString>(QStringLiteral("srv-9")));
        QCOMPARE(s->updatedAtMs, 1741340400500);
    }

    void framesThatAreNotAccepted_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("fewer than 4 bytes") << kSessionFrame.left(3);
        QTest::newRow("cut short") << kSessionFrame.left(100);
        QTest::newRow("length below 8") << QByteArray::fromHex("0700000000000000");
        QByteArray flipped = kSessionFrame;
        flipped[20] = static_cast<char>(flipped[20] ^ 0x01);
        QTest::newRow("bad checksum") << flipped;
        QByteArray badLength = kSessionFrame;
        badLength[0] = static_cast<char>(0x78);
        QTest::newRow("length past the end") << badLength;
    }
    void framesThatAreNotAccepted() {
        QFETCH(QByteArray, bytes);
        QVERIFY(!Frame::acceptedLength(bytes, 0));
    }

    void integersSurviveTheDoubleEncoding_data() {
        QTest::addColumn<qint64>("value");
        QTest::newRow("zero") << qint64(0);
        QTest::newRow("negative") << qint64(-1);
        QTest::newRow("epoch ms") << qint64(1765800000123);
        QTest::newRow("2^53") << (qint64(1) << 53);
        QTest::newRow("-2^53") << -(qint64(1) << 53);
        QTest::newRow("2^31") << qint64(2147483648);
    }
    void integersSurviveTheDoubleEncoding() {
        QFETCH(qint64, value);
        QByteArray bytes;
        BinaryWriter out(bytes);
        ValueCodec::writeInt(out, value);
        QCOMPARE(bytes.size(), 9);
        BinaryReader in(bytes);
        const FieldValue v = ValueCodec::read(in);
        QCOMPARE(v.type, ValueType::Int);
        QCOMPARE(v.intValue, value);
    }

    // Record bodies (type byte onwards) that a box sets aside, and the support tool's scan
    // refuses.
    void recordsThatCannotBeDecoded_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        const QByteArray body = kSessionFrame.mid(9, kSessionFrame.size() - 13);
        QTest::newRow("ends inside the fields")
            << body.left(30) << QStringLiteral("Not enough bytes available.");
        QTest::newRow("unknown type id")
            << QByteArray::fromHex("6400") << QStringLiteral("Unknown type id 68.");
        QByteArray noStart = body;
        noStart[1] = 4; // four fields only: startTimeMs and later are missing
        QTest::newRow("missing required field")
            << noStart.left(2 + 10 + 11 + 8 + 2)
            << QStringLiteral("Missing required field 4 (startTimeMs) of EmpSessionModel.");
        QByteArray textAsInt = QByteArray::fromHex("2001") + QByteArray::fromHex("00") +
                               QByteArray::fromHex("01") + QByteArray(8, '\0');
        QTest::newRow("wrong type")
            << textAsInt
            << QStringLiteral("Field 0 (sessionType) of EmpSessionModel has the "
                              "wrong type.");
        QTest::newRow("not a record")
            << QByteArray::fromHex("04000000") << QStringLiteral("Value type 4 is not a record.");
        QTest::newRow("NaN integer") << (QByteArray::fromHex("2001"
                                                             "04"
                                                             "01") +
                                         QByteArray::fromHex("000000000000f87f"))
                                     << QStringLiteral("Invalid integer value.");
    }
    void recordsThatCannotBeDecoded() {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        const QByteArray frame = frameWithBody(body);
        QVERIFY(Frame::acceptedLength(frame, 0));
        try {
            BoxReader::Visitor visitor;
            visitor.onValue = [](const BoxReader::ValueFrame&) {};
            visitor.onDeletion = [](quint32) {};
            BoxReader::scan(frame, m_codecs, visitor);
            QFAIL("the frame was decoded");
        } catch (const StoreError& e) {
            QCOMPARE(e.kind(), StoreError::Kind::Corrupt);
            QCOMPARE(e.message(), QStringLiteral("Frame at byte 0: ") + message);
        }
        const QByteArray file = frame + Frame::encodeValue(1, sessionCodec(), *sampleSession());
        const BoxReader::Loaded loaded = BoxReader::load(file, m_codecs, 0);
        QCOMPARE(loaded.records.size(), 1);
        QVERIFY(loaded.records.find(1));
        QVERIFY(!loaded.damaged);
        QCOMPARE(loaded.maxKey, std::optional<quint32>(1));
        QCOMPARE(loaded.undecodable.size(), size_t(1));
        const BoxReader::UndecodableFrame& set = loaded.undecodable.front();
        QCOMPARE(set.offset, 0);
        QCOMPARE(set.length, frame.size());
        QCOMPARE(set.key, std::optional<quint32>(0));
        QCOMPARE(set.reason, message);
    }

    void unknownFieldNumbersAreIgnored() {
        // The stored session with an extra field 13 appended and the count raised to 13.
        QByteArray body = kSessionFrame.mid(9, kSessionFrame.size() - 13);
        body[1] = 13;
        body += QByteArray::fromHex("0d") + QByteArray::fromHex("0400000000");
        const BoxReader::Loaded loaded = BoxReader::load(frameWithBody(body), m_codecs, 0);
        QCOMPARE(loaded.records.size(), 1);
        auto s = std::static_pointer_cast<EmpSessionModel>(loaded.records.find(0));
        QVERIFY(s);
        QCOMPARE(s->durationSeconds, 2400);
    }

    // Opening reads records in the writers' own layout without the general field table; it
    // must read them as the general reader does, and leave every other layout to it.
    void canonicalReadAgreesWithTheGeneralRead_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("canonical");
        const QList<std::pair<int, QByteArray>> full = {{0, textValue("WORK")},
                                                        {1, textValue("emp-7")},
                                                        {2, textValue("task-1")},
                                                        {3, textValue("project-1")},
                                                        {4, intValue(1741338000000)},
                                                        {5, intValue(1741340400000)},
                                                        {6, intValue(2400)},
                                                        {7, textValue("notes")},
                                                        {8, intValue(1)},
                                                        {9, textValue("srv-9")},
                                                        {10, intValue(1741338000000)},
                                                        {11, intValue(1741340400500)}};
        const auto with = [&](std::initializer_list<std::pair<int, QByteArray>> changes) {
            auto fields = full;
            for (const auto& [number, value] : changes) {
                fields[number].second = value;
            }
            return fields;
        };
        QTest::newRow("every field") << sessionBody(full) << true;
        QTest::newRow("optional fields none")
            << sessionBody(with({{2, kNone}, {3, kNone}, {5, kNone}, {7, kNone}, {9, kNone}}))
            << true;
        QTest::newRow("empty and non-ASCII texts")
            << sessionBody(with({{0, textValue("")}, {7, textValue("caf\xc3\xa9 \xff")}})) << true;
        QTest::newRow("negative and large integers")
            << sessionBody(with({{6, intValue(-3)}, {8, intValue(9007199254740992.0)}})) << true;
        QTest::newRow("bytes after the fields") << sessionBody(full) + "tail" << true;
        auto swapped = full;
        std::swap(swapped[0], swapped[1]);
        QTest::newRow("fields out of order") << sessionBody(swapped) << false;
        QTest::newRow("default field none") << sessionBody(with({{6, kNone}})) << false;
        auto repeated = full;
        repeated.push_back({11, intValue(5)});
        QTest::newRow("a field repeated") << sessionBody(repeated) << false;
        auto unknown = full;
        unknown.push_back({13, kNone});
        QTest::newRow("an unknown field") << sessionBody(unknown) << false;
        QTest::newRow("text in an integer field")
            << sessionBody(with({{4, textValue("1")}})) << false;
        QTest::newRow("NaN integer") << sessionBody(with({{10, intValue(std::nan(""))}})) << false;
        QTest::newRow("ends inside a text") << sessionBody(full).left(20) << false;
    }
    void canonicalReadAgreesWithTheGeneralRead() {
        QFETCH(QByteArray, body);
        QFETCH(bool, canonical);
        const RecordCodec& codec = *m_codecs.find(EmpSessionModel::kTypeId);
        const QByteArray record = body.mid(1);
        const QByteArray frame = frameWithBody(body);
        TextPool pool; // keys on views into the two above
        const std::shared_ptr<StoredObject> direct = codec.readCanonical(record, pool);
        QCOMPARE(direct != nullptr, canonical);

        // What the general reader makes of the same bytes, and what opening a box does.
        QByteArray general;
        try {
            const Frame::Decoded d = Frame::decode(frame);
            const BoxReader::ValueFrame v =
                BoxReader::decodeValue(d.key, d.valueType, d.record, m_codecs);
            general = Frame::encodeValue(0, codec, *v.codec->read(v.fields, pool));
        } catch (const StoreError& e) {
            QVERIFY2(!canonical, qPrintable(e.message()));
            const BoxReader::Loaded loaded = BoxReader::load(frame, m_codecs, 0);
            QVERIFY(loaded.records.isEmpty());
            QCOMPARE(loaded.undecodable.size(), size_t(1));
            QCOMPARE(loaded.undecodable.front().reason, e.message());
            return;
        }
        if (direct) {
            QCOMPARE(Frame::encodeValue(0, codec, *direct).toHex(), general.toHex());
        }
        const BoxReader::Loaded loaded = BoxReader::load(frame, m_codecs, 0);
        QCOMPARE(Frame::encodeValue(0, codec, *loaded.records.find(0)).toHex(), general.toHex());
    }

    void textPoolSharesRepeatsAndKeepsDistinctTextsApart() {
        // Texts of every length around the word sizes the pool hashes by, differing in one
        // byte at the start, middle or end, and more of them than its first table holds.
        QList<QByteArray> texts;
        for (int length = 0; length <= 70; ++length) {
            const QByteArray base(length, 'a');
            texts.push_back(base);
            for (int at : {0, length / 2, length - 1}) {
                if (at >= 0 && at < length) {
                    QByteArray changed = base;
                    changed[at] = 'b';
                    texts.push_back(changed);
                }
            }
        }
        texts.push_back(QByteArray("caf\xc3\xa9"));
        texts.push_back(QByteArray("bad \xff\xfe bytes"));
        texts.push_back(QByteArray("nul\0inside", 10));
        texts.push_back(QByteArray(70, 'x') + "\xc3\xa9"); // too long to pool, not ASCII
        TextPool pool;
        QList<QString> first;
        for (const QByteArray& t : texts) {
            first.push_back(pool.text(t));
        }
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const QByteArray copy(texts[i].constData(), texts[i].size()); // same text, other bytes
            const QString again = pool.text(copy);
            QCOMPARE(again, QString::fromUtf8(texts[i]));
            QCOMPARE(first[i], again);
            if (!texts[i].isEmpty() && texts[i].size() <= 64) {
                QVERIFY2(again.isSharedWith(first[i]), texts[i].constData());
            }
        }
    }

    // The pool hands out references it took in batches; whatever it did not hand out must go
    // back when it goes, and none that it did, whichever side goes first.
    void textPoolCountsEveryTextItHandsOut() {
        for (const int copies : {1, 1024, 1025, 2500}) {
            QList<QString> handedOut;
            {
                TextPool pool;
                const QByteArray bytes("project-7");
                handedOut.push_back(pool.text(bytes));
                for (int i = 1; i < copies; ++i) {
                    handedOut.push_back(pool.text(QByteArray("project-7")));
                }
            }
            for (const QString& t : std::as_const(handedOut)) {
                QCOMPARE(t, QStringLiteral("project-7"));
            }
            QString last = handedOut.takeLast();
            QCOMPARE(last.isDetached(), handedOut.isEmpty());
            handedOut.clear();
            QVERIFY2(last.isDetached(), qPrintable(QString::number(copies)));
            last.append(u'!'); // writes in place when nothing else holds it
            QCOMPARE(last, QStringLiteral("project-7!"));
        }
    }

    // Opening cuts a large file into pieces decoded side by side; where the cuts fall must
    // not change what it reads, where it stops, or the error it stops with.
    void pieceSizeChangesNothing_data() {
        QTest::addColumn<QByteArray>("file");
        QList<QByteArray> frames;
        for (quint32 i = 0; i < 40; ++i) {
            auto s = sampleSession();
            s->durationSeconds = i;
            // New keys, then replacements and keys below the highest, with deletions between.
            const quint32 key = i < 20 ? i * 2 : (i * 7) % 45;
            frames.push_back(i % 9 == 8 ? Frame::encodeDeletion((i * 5) % 40)
                                        : Frame::encodeValue(key, sessionCodec(), *s));
        }
        const QByteArray whole = frames.join();
        QTest::newRow("intact") << whole;
        QTest::newRow("torn tail") << whole.left(whole.size() - 7);
        QByteArray badCrc = whole;
        const qsizetype middle = frames.mid(0, 23).join().size();
        badCrc[middle + 20] = char(badCrc[middle + 20] ^ 0x40);
        QTest::newRow("bad checksum in the middle") << badCrc;
        const QByteArray undecodable = frameWithBody(QByteArray::fromHex("6400"));
        QTest::newRow("undecodable frame in the middle")
            << frames.mid(0, 23).join() + undecodable + frames.mid(23).join();
        QTest::newRow("undecodable frame after a bad checksum")
            << badCrc.left(middle + frames[23].size()) + undecodable + frames.mid(24).join();
        const QByteArray missing = frameWithBody(
            sessionBody({{0, textValue("WORK")}, {1, textValue("emp-7")}, {2, kNone}, {3, kNone}}));
        QTest::newRow("undecodable frames in several pieces")
            << undecodable + frames.mid(0, 7).join() + missing + frames.mid(7, 20).join() +
                   undecodable + frames.mid(27).join() + missing;
        QTest::newRow("bad length in the middle")
            << frames.mid(0, 30).join() + QByteArray::fromHex("03000000") + frames.mid(30).join();
    }
    void pieceSizeChangesNothing() {
        QFETCH(QByteArray, file);
        const auto outcome = [&](qsizetype pieceBytes) {
            QStringList lines;
            try {
                lines = summary(
                    BoxReader::load(file, m_codecs, EmpSessionModel::kTypeId, {}, pieceBytes));
            } catch (const StoreError& e) {
                lines << e.message();
            }
            return lines;
        };
        const QStringList whole = outcome(BoxReader::kDefaultPieceBytes);
        QVERIFY(whole.size() > 1 || !whole.front().startsWith(u"valid"));
        for (qsizetype pieceBytes : {1, 150, 1000}) {
            QCOMPARE(outcome(pieceBytes), whole);
        }
    }

    // Opening a box that leaves large texts in its file reads the file through small buffers
    // instead of holding it: however the reads and pieces fall, and whether a frame is held
    // at once or checked before it is held, it must read what the whole file in memory reads.
    void readingThroughBuffersChangesNothing_data() { pieceSizeChangesNothing_data(); }
    void readingThroughBuffersChangesNothing() {
        QFETCH(QByteArray, file);
        QStringList whole;
        try {
            whole = summary(BoxReader::load(file, m_codecs, EmpSessionModel::kTypeId));
        } catch (const StoreError& e) {
            whole << e.message();
        }
        // Where each accepted frame is, from the file itself.
        QList<std::pair<qint64, qint64>> accepted;
        for (qsizetype at = 0;;) {
            const std::optional<qsizetype> length = Frame::acceptedLength(file, at);
            if (!length) {
                break;
            }
            accepted.push_back({at, *length});
            at += *length;
        }

        struct Way {
            qint64 pieceBytes;
            qsizetype readBytes;
            qint64 heldFrameLimit;
            qsizetype mostPerRead;
        };
        const QList<Way> ways{
            {32 << 20, 256 << 10, 64 << 20, 1 << 30}, // as a box opens
            {1, 1, 64 << 20, 1 << 30},
            {150, 7, 64 << 20, 3},
            {1000, 64, 100, 1 << 30}, // every frame checked before it is held
            {32 << 20, 50, 8, 11},
        };
        for (const Way& way : ways) {
            const BoxReader::ReadAt read = [&](char* into, qsizetype count, qint64 offset) {
                const auto n = static_cast<qsizetype>(
                    std::clamp<qint64>(file.size() - offset, 0, std::min(count, way.mostPerRead)));
                std::memcpy(into, file.constData() + offset, static_cast<size_t>(n));
                return n;
            };
            BoxReader::FileReading how;
            how.pieceBytes = way.pieceBytes;
            how.readBytes = way.readBytes;
            how.heldFrameLimit = way.heldFrameLimit;
            how.listFrames = true;
            QStringList lines;
            try {
                const BoxReader::Loaded loaded = BoxReader::loadFile(
                    read, file.size(), m_codecs, EmpSessionModel::kTypeId, {}, how);
                lines = summary(loaded);
                // The frames listed and those left out are the accepted ones, each once.
                QCOMPARE(qsizetype(loaded.frames.size() + loaded.undecodable.size()),
                         accepted.size());
                size_t listed = 0;
                size_t left = 0;
                for (qsizetype i = 0; i < accepted.size(); ++i) {
                    if (left < loaded.undecodable.size() &&
                        loaded.undecodable[left].offset == accepted[i].first) {
                        QCOMPARE(loaded.undecodable[left].length, accepted[i].second);
                        ++left;
                        continue;
                    }
                    QVERIFY(listed < loaded.frames.size());
                    const BoxReader::FrameAt& f = loaded.frames[listed++];
                    QCOMPARE((std::pair{f.offset, f.length}), accepted[i]);
                    const Frame::Decoded d = Frame::decode(
                        QByteArrayView(file).sliced(accepted[i].first, accepted[i].second));
                    QCOMPARE(f.key, d.key);
                    QCOMPARE(f.isDeletion, d.isDeletion);
                }
            } catch (const StoreError& e) {
                lines << e.message();
            }
            QCOMPARE(lines, whole);
        }
    }

    void readingThroughBuffersReportsAFailedRead_data() {
        QTest::addColumn<int>("failFromPercent");
        QTest::newRow("while finding the frames") << 0;
        QTest::newRow("while a later piece is read") << 50;
    }
    void readingThroughBuffersReportsAFailedRead() {
        QFETCH(int, failFromPercent);
        QByteArray file;
        for (quint32 key = 0; key < 30; ++key) {
            file += Frame::encodeValue(key, sessionCodec(), *sampleSession());
        }
        const qint64 failFrom = file.size() * failFromPercent / 100;
        const BoxReader::ReadAt read = [&](char* into, qsizetype count, qint64 offset) {
            count = std::min<qsizetype>(count, file.size() - offset);
            if (offset >= failFrom) {
                throw StoreError(StoreError::Kind::Io, QStringLiteral("Could not read: EIO"));
            }
            std::memcpy(into, file.constData() + offset, static_cast<size_t>(count));
            return count;
        };
        BoxReader::FileReading how;
        how.pieceBytes = 200;
        how.readBytes = 64;
        try {
            BoxReader::loadFile(read, file.size(), m_codecs, EmpSessionModel::kTypeId, {}, how);
            QFAIL("a failed read went unnoticed");
        } catch (const StoreError& e) {
            QCOMPARE(e.kind(), StoreError::Kind::Io);
            QCOMPARE(e.message(), QStringLiteral("Could not read: EIO"));
        }
    }

    void checksumsCarryOnAcrossParts_data() {
        QTest::addColumn<int>("size");
        for (int size : {0, 1, 200, 383, 384, 385, 4096, 100000}) {
            QTest::addRow("%d bytes", size) << size;
        }
    }
    void checksumsCarryOnAcrossParts() {
        QFETCH(int, size);
        QByteArray data(size, Qt::Uninitialized);
        quint32 x = 2463534242u;
        for (char& c : data) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = char(x);
        }
        // Computed bit by bit, as the format defines it.
        quint32 expected = 0xFFFFFFFFu;
        for (char c : data) {
            expected ^= quint8(c);
            for (int bit = 0; bit < 8; ++bit) {
                expected = (expected >> 1) ^ (0xEDB88320u & (0u - (expected & 1u)));
            }
        }
        expected ^= 0xFFFFFFFFu;
        QCOMPARE(Frame::crc32(data), expected);
        for (int cut : {0, 1, size / 3, size / 2, size - 1, size}) {
            cut = std::clamp(cut, 0, size);
            const QByteArrayView all(data);
            QCOMPARE(Frame::crc32(Frame::crc32(all.first(cut)), all.sliced(cut)), expected);
        }
    }

private:
    const RecordCodec& sessionCodec() const { return *m_codecs.find(EmpSessionModel::kTypeId); }

    // Everything a load says, as lines to compare.
    QStringList summary(const BoxReader::Loaded& loaded) const {
        QStringList lines{QStringLiteral("valid %1 damaged %2 dropped %3 maxKey %4")
                              .arg(loaded.validLength)
                              .arg(loaded.damaged)
                              .arg(loaded.deletedEntries)
                              .arg(loaded.maxKey ? qint64(*loaded.maxKey) : -1)};
        for (const BoxReader::UndecodableFrame& u : loaded.undecodable) {
            lines << QStringLiteral("left out %1 +%2 key %3: %4")
                         .arg(u.offset)
                         .arg(u.length)
                         .arg(u.key ? qint64(*u.key) : -1)
                         .arg(u.reason);
        }
        for (const RecordTable::Entry& e : loaded.records.entries()) {
            lines << QString::fromLatin1(
                Frame::encodeValue(e.key, sessionCodec(), *e.record).toHex());
        }
        return lines;
    }

    CodecRegistry m_codecs;
};

QTEST_GUILESS_MAIN(StoreFormatTest)
#include "tst_store_format.moc"
