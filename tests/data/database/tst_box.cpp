// Box files on disk: creation, locking, recovery, compaction, keys and failed writes.
#include "core/VirtualClock.h"
#include "data/database/BoxBase.h"
#include "data/database/BoxFile.h"
#include "data/database/Frame.h"
#include "data/database/LocalDatabase.h"
#include "data/database/StoreError.h"
#include "data/database/daos/ActivitiesDao.h"
#include "data/database/daos/SessionsDao.h"
#include "data/database/models/EmpActivityModel.h"
#include "data/database/models/EmpSessionModel.h"
#include "support/LogCapture.h"
#include "support/TestCoro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumetra;
using test::await;

namespace {

const QString kSessions = QStringLiteral("emp_sessions");

std::shared_ptr<EmpSessionModel> session(qint64 startMs,
                                         const QString& type = QStringLiteral("WORK")) {
    return std::make_shared<EmpSessionModel>(startMs, QStringLiteral("emp-1"),
                                             QStringLiteral("p-1"), type, startMs,
                                             QStringLiteral("t-1"), startMs);
}

int mode(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return -1;
    }
    return static_cast<int>(st.st_mode & 0777);
}

qint64 fileSize(const QString& path) {
    return QFileInfo(path).size();
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray le32(quint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) {
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    return b;
}

// The frames of a file, as their length fields cut it.
QList<QByteArray> framesOf(const QByteArray& file) {
    QList<QByteArray> frames;
    for (qsizetype at = 0; at + 4 <= file.size();) {
        const qsizetype length = Frame::storedLength(file, at);
        frames.push_back(file.mid(at, length));
        at += length;
    }
    return frames;
}

// What can be wrong inside a frame whose checksum is right.
enum class Undecodable { UnknownTypeId, RequiredFieldMissing, BadLengthInside };

// `frame` (a record whose field 0 is a text) moved to `key` and spoilt as `how` says, with
// its length and checksum made right again.
QByteArray undecodable(const QByteArray& frame, quint32 key, Undecodable how) {
    // Key kind, key, type byte, field count, then field 0: number, type, text length, text.
    QByteArray body = frame.mid(4, frame.size() - 8);
    body.replace(1, 4, le32(key));
    switch (how) {
    case Undecodable::UnknownTypeId:
        body[5] = static_cast<char>(32 + 100);
        break;
    case Undecodable::RequiredFieldMissing:
        body.remove(7, 6 + qsizetype(Frame::storedLength(body, 9)));
        body[6] = static_cast<char>(body[6] - 1);
        break;
    case Undecodable::BadLengthInside:
        body.replace(9, 4, le32(0x7FFFFFF0));
        break;
    }
    QByteArray out = le32(quint32(body.size() + 8)) + body;
    return out + le32(Frame::crc32(out));
}

// Fails or interferes with chosen calls and passes the rest to the system.
class InterferingCalls final : public FileCalls {
public:
    std::function<int(const QByteArray& path)> failOpen; // errno to fail with, or 0
    std::function<void()> afterLock;                     // runs once, after the first lock

    int open(const char* path, int flags, unsigned mode) override {
        if (failOpen) {
            if (const int err = failOpen(QByteArray(path)); err != 0) {
                errno = err;
                return -1;
            }
        }
        return FileCalls::open(path, flags, mode);
    }
    int flock(int fd, int operation) override {
        const int rc = FileCalls::flock(fd, operation);
        if (rc == 0 && afterLock) {
            std::exchange(afterLock, nullptr)();
        }
        return rc;
    }
};

} // namespace

Q_DECLARE_METATYPE(Undecodable)

class BoxTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        CodecRegistry::registerAgentCodecs(*m_codecs);
    }

    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_home = m_dir->filePath(QStringLiteral("store"));
    }

    void firstStartCreatesPrivateFilesAndStartsKeysAtZero() {
        VirtualClock clock(1000);
        LocalDatabase db(m_home, clock);
        await(db.initialize());
        QCOMPARE(mode(m_home), 0700);
        for (const char* name :
             {"emp_sessions", "emp_activities", "applications_used", "emp_clockin_out"}) {
            const QString n = QString::fromLatin1(name);
            QVERIFY2(QFile::exists(m_home + u'/' + BoxFile::dataFileName(n)), name);
            QVERIFY2(QFile::exists(m_home + u'/' + BoxFile::lockFileName(n)), name);
            QCOMPARE(mode(m_home + u'/' + BoxFile::dataFileName(n)), 0600);
        }
        QCOMPARE(await(db.sessionsDao().insertSession(session(1))), 0u);
        auto activity = std::make_shared<EmpActivityModel>();
        activity->member = QStringLiteral("emp-1");
        activity->activityType = QStringLiteral("SCREENSHOT");
        QCOMPARE(await(db.activitiesDao().insertActivity(activity)), 0u);
        await(db.close());
        QVERIFY(!QFile::exists(m_home + u'/' + BoxFile::lockFileName(kSessions)));
        QVERIFY(QFile::exists(m_home + u'/' + BoxFile::dataFileName(kSessions)));
    }

    void storeFieldsRefuseEarlyReadsAndSecondInitialize() {
        VirtualClock clock;
        LocalDatabase db(m_home, clock);
        try {
            db.sessionsDao();
            QFAIL("read before initialize");
        } catch (const StoreError& e) {
            QCOMPARE(e.kind(), StoreError::Kind::NotInitialized);
            QVERIFY(e.message().contains(QStringLiteral("sessionsDao")));
        }
        await(db.initialize());
        QVERIFY_THROWS_EXCEPTION(StoreError, await(db.initialize()));
        await(db.close());
        QVERIFY_THROWS_EXCEPTION(StoreError, db.sessionsDao().getSessionById(0));
    }

    void tornLastFrameIsCutOnceAndEarlierRecordsSurvive() {
        {
            auto box = open();
            for (int i = 0; i < 3; ++i) {
                await(box->add(session(i)));
            }
            await(box->close());
        }
        const QString path = dataPath();
        const qint64 full = fileSize(path);
        const qint64 frame = full / 3;
        QVERIFY(QFile::resize(path, full - 7));

        test::LogCapture log;
        auto box = open();
        QCOMPARE(box->keys(), (QList<quint32>{0, 1}));
        QCOMPARE(log.count(QStringLiteral("Recovering corrupted box.")), 1);
        QCOMPARE(fileSize(path), 2 * frame);
        QCOMPARE(await(box->add(session(9))), 2u); // appended where the torn frame began
        await(box->close());

        log.clear();
        auto again = open();
        QCOMPARE(again->keys(), (QList<quint32>{0, 1, 2}));
        QCOMPARE(log.count(QStringLiteral("Recovering corrupted box.")), 0);
        await(again->close());
    }

    void damagedTailIsKeptBesideTheBox() {
        {
            auto box = open();
            for (int i = 0; i < 3; ++i) {
                await(box->add(session(i)));
            }
            await(box->close());
        }
        const QString path = dataPath();
        const QByteArray whole = readAll(path);
        const qint64 frame = whole.size() / 3;
        QByteArray damaged = whole;
        damaged[frame + 10] = static_cast<char>(damaged[frame + 10] ^ 0x20); // second frame
        QVERIFY(writeFile(path, damaged));
        // Older tails of this box and of another one; only this box's are capped.
        const QString prefix = m_home + u'/' + BoxFile::damagedFilePrefix(kSessions);
        for (int stamp = 1; stamp <= 5; ++stamp) {
            QVERIFY(writeFile(prefix + QString::number(stamp), "old"));
        }
        const QString other = m_home + u'/' + BoxFile::damagedFilePrefix(QStringLiteral("other"));
        QVERIFY(writeFile(other + u'1', "other"));

        VirtualClock clock(1735689600123);
        test::LogCapture log;
        auto box = await(BoxBase::open(m_home, kSessions, m_codecs, 0, {.clock = &clock}));
        QCOMPARE(box->keys(), (QList<quint32>{0}));
        QCOMPARE(fileSize(path), frame);

        const QString kept = prefix + QStringLiteral("1735689600123");
        QCOMPARE(readAll(kept), damaged.mid(frame));
        QCOMPARE(mode(kept), 0600);
        QCOMPARE(log.count(QStringLiteral("[Store] Kept the damaged tail of emp_sessions "
                                          "(%1 bytes from byte %2) in %3")
                               .arg(2 * frame)
                               .arg(frame)
                               .arg(kept)),
                 1);
        QStringList left;
        for (int stamp = 1; stamp <= 5; ++stamp) {
            if (QFile::exists(prefix + QString::number(stamp))) {
                left << QString::number(stamp);
            }
        }
        QCOMPARE(left, (QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                    QStringLiteral("5")}));
        QVERIFY(QFile::exists(other + u'1'));
        await(box->close());
    }

    void tailThatCannotBeKeptIsStillCut() {
        {
            auto box = open();
            await(box->add(session(1)));
            await(box->close());
        }
        const qint64 size = fileSize(dataPath());
        QVERIFY(QFile::resize(dataPath(), size + 5)); // zeros after the last frame
        InterferingCalls calls;
        calls.failOpen = [](const QByteArray& path) {
            return path.contains(".damaged-") ? ENOSPC : 0;
        };
        test::LogCapture log;
        auto box = await(BoxBase::open(m_home, kSessions, m_codecs, 0, {.calls = &calls}));
        QCOMPARE(box->keys(), (QList<quint32>{0}));
        QCOMPARE(fileSize(dataPath()), size);
        QCOMPARE(log.count(QStringLiteral("Recovering corrupted box.")), 1);
        QVERIFY2(
            log.lines().filter(QStringLiteral("[Store] Could not keep the damaged tail")).size() ==
                1,
            qPrintable(log.lines().join(u'\n')));
        await(box->close());
    }

    // One frame whose checksum is right but whose content cannot be read must not cost the
    // rest of the box: it is copied beside the box, left out and compacted away.
    void undecodableFrameIsSetAsideAndTheRestOpens_data() {
        QTest::addColumn<Undecodable>("how");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown type id")
            << Undecodable::UnknownTypeId << QStringLiteral("Unknown type id 100.");
        QTest::newRow("required field missing")
            << Undecodable::RequiredFieldMissing
            << QStringLiteral("Missing required field 0 (sessionType) of EmpSessionModel.");
        QTest::newRow("bad length inside")
            << Undecodable::BadLengthInside << QStringLiteral("Not enough bytes available.");
    }
    void undecodableFrameIsSetAsideAndTheRestOpens() {
        QFETCH(Undecodable, how);
        QFETCH(QString, reason);
        {
            auto box = open();
            for (int i = 0; i < 3; ++i) {
                await(box->add(session(10 + i)));
            }
            await(box->close());
        }
        const QByteArray whole = readAll(dataPath());
        const QList<QByteArray> frames = framesOf(whole);
        QCOMPARE(frames.size(), 3);
        const qint64 middle = frames[0].size() + frames[1].size();
        const QByteArray bad =
            undecodable(Frame::encodeValue(3, *m_codecs->find(0), *session(13)), 3, how);
        QVERIFY(Frame::acceptedLength(bad, 0));
        QVERIFY(writeFile(dataPath(), whole.left(middle) + bad + whole.mid(middle)));

        VirtualClock clock(1735689600123);
        test::LogCapture log;
        auto box = await(BoxBase::open(m_home, kSessions, m_codecs, 0, {.clock = &clock}));
        QCOMPARE(box->keys(), (QList<quint32>{0, 1, 2}));
        for (quint32 key = 0; key < 3; ++key) {
            QCOMPARE(std::static_pointer_cast<EmpSessionModel>(box->get(key))->startTimeMs,
                     qint64(10 + key));
        }
        const QString prefix = m_home + u'/' + BoxFile::undecodableFilePrefix(kSessions);
        const QString kept = prefix + QStringLiteral("1735689600123");
        QCOMPARE(readAll(kept).toHex(), bad.toHex());
        QCOMPARE(mode(kept), 0600);
        QCOMPARE(log.count(QStringLiteral("[Store] Set aside the undecodable frame of key 3 at "
                                          "byte %1 of emp_sessions in %2: %3")
                               .arg(middle)
                               .arg(kept, reason)),
                 1);
        QCOMPARE(log.count(QStringLiteral("Recovering corrupted box.")), 0);
        // Compacted away: the data file holds the other frames as they were, and nothing else.
        QCOMPARE(readAll(dataPath()).toHex(), whole.toHex());
        QCOMPARE(box->deletedEntries(), 0);

        // Its key may be known elsewhere, so it is not given to a new record; a later write
        // under it is the newest valid record there.
        QCOMPARE(await(box->add(session(14))), 4u);
        await(box->put(3, session(15)));
        await(box->close());
        log.clear();
        auto again = open();
        QCOMPARE(again->keys(), (QList<quint32>{0, 1, 2, 3, 4}));
        QCOMPARE(std::static_pointer_cast<EmpSessionModel>(again->get(3))->startTimeMs, 15);
        QVERIFY2(log.lines().filter(QStringLiteral("undecodable")).isEmpty(),
                 qPrintable(log.lines().join(u'\n')));
        QCOMPARE(QDir(m_home).entryList({BoxFile::undecodableFilePrefix(kSessions) + u'*'}),
                 QStringList{QFileInfo(kept).fileName()});
        await(again->close());
    }

    // Without a copy elsewhere the frame stays in the box file, compactions carry it along
    // in place of nothing, and it is set aside at the first start that can copy it.
    void undecodableFrameThatCannotBeCopiedStaysInTheBox() {
        {
            auto box = open();
            for (int i = 0; i < 3; ++i) {
                await(box->add(session(10 + i)));
            }
            await(box->close());
        }
        const QList<QByteArray> frames = framesOf(readAll(dataPath()));
        // After the record of key 1, a spoilt copy of key 0's under key 1: the record read
        // before it stays key 1's, on disk too.
        const QByteArray bad = undecodable(frames[0], 1, Undecodable::UnknownTypeId);
        const QByteArray file = frames[0] + frames[1] + bad + frames[2];
        QVERIFY(writeFile(dataPath(), file));

        InterferingCalls calls;
        calls.failOpen = [](const QByteArray& path) {
            return path.contains(".undecodable-") ? ENOSPC : 0;
        };
        test::LogCapture log;
        auto box = await(BoxBase::open(m_home, kSessions, m_codecs, 0, {.calls = &calls}));
        QCOMPARE(box->keys(), (QList<quint32>{0, 1, 2}));
        QCOMPARE(std::static_pointer_cast<EmpSessionModel>(box->get(1))->startTimeMs, 11);
        QCOMPARE(log.lines()
                     .filter(QStringLiteral("[Store] Could not keep the undecodable "
                                            "frames in"))
                     .size(),
                 1);
        QCOMPARE(log.count(QStringLiteral("[Store] Left the undecodable frame of key 1 at byte "
                                          "%1 of emp_sessions in the box file: Unknown type id "
                                          "100.")
                               .arg(frames[0].size() + frames[1].size())),
                 1);
        QCOMPARE(readAll(dataPath()).toHex(), file.toHex());

        auto s = std::static_pointer_cast<EmpSessionModel>(box->get(0));
        for (int i = 1; i <= 61; ++i) {
            s->durationSeconds = i;
            await(s->save());
        }
        QCOMPARE(box->deletedEntries(), 0);
        const QByteArray compacted =
            frames[1] + bad + frames[2] + Frame::encodeValue(0, *m_codecs->find(0), *s);
        QCOMPARE(readAll(dataPath()).toHex(), compacted.toHex());
        await(box->close());

        VirtualClock clock(1735689600123);
        log.clear();
        auto again = await(BoxBase::open(m_home, kSessions, m_codecs, 0, {.clock = &clock}));
        QCOMPARE(again->keys(), (QList<quint32>{0, 1, 2}));
        QCOMPARE(std::static_pointer_cast<EmpSessionModel>(again->get(0))->durationSeconds, 61);
        QCOMPARE(std::static_pointer_cast<EmpSessionModel>(again->get(1))->startTimeMs, 11);
        const QString kept = m_home + u'/' + BoxFile::undecodableFilePrefix(kSessions) +
                             QStringLiteral("1735689600123");
        QCOMPARE(readAll(kept).toHex(), bad.toHex());
        QCOMPARE(log.count(QStringLiteral("[Store] Set aside the undecodable frame of key 1 at "
                                          "byte %1 of emp_sessions in %2: Unknown type id 100.")
                               .arg(frames[1].size())
                               .arg(kept)),
                 1);
        QCOMPARE(readAll(dataPath()).toHex(),
                 (compacted.left(frames[1].size()) + compacted.mid(frames[1].size() + bad.size()))
                     .toHex());
        await(again->close());
    }

    // The agent's start opens every box at once; an undecodable frame in the sessions and in
    // the screenshots, whose images stay in the file and are found by an index of its frames,
    // must not stop it.
    void undecodableFramesDoNotStopTheStart_data() {
        undecodableFrameIsSetAsideAndTheRestOpens_data();
    }
    void undecodableFramesDoNotStopTheStart() {
        QFETCH(Undecodable, how);
        constexpr qint64 kNow = 1735689600123;
        VirtualClock clock(kNow);
        std::vector<QByteArray> images;
        {
            LocalDatabase db(m_home, clock);
            await(db.initialize());
            for (int n = 0; n < 3; ++n) {
                QCOMPARE(await(db.sessionsDao().insertSession(session(10 + n))), quint32(n));
                QByteArray image;
                for (int i = 0; image.size() < 100000; ++i) {
                    image += QByteArray::number(i * 7919 + n, 36) + '/';
                }
                images.push_back(image);
                auto shot = std::make_shared<EmpActivityModel>();
                shot->member = QStringLiteral("emp-1");
                shot->activityType = QStringLiteral("SCREENSHOT");
                shot->imageBase64 = HeldText::fromUtf8(image);
                shot->timestampMs = 100 + n;
                shot->createdAtMs = kNow;
                QCOMPARE(await(db.activitiesDao().insertActivity(shot)), quint32(n));
            }
            await(db.close());
        }
        // In each box, after the record of key 1, key 0's record spoilt under key 1.
        QMap<QString, QByteArray> bad;
        QMap<QString, QByteArray> before;
        for (const QString& name : {kSessions, QStringLiteral("emp_activities")}) {
            const QString path = m_home + u'/' + BoxFile::dataFileName(name);
            const QByteArray whole = readAll(path);
            const QList<QByteArray> frames = framesOf(whole);
            QCOMPARE(frames.size(), 3);
            bad[name] = undecodable(frames[0], 1, how);
            before[name] = whole;
            QVERIFY(writeFile(path, frames[0] + frames[1] + bad[name] + frames[2]));
        }

        test::LogCapture log;
        LocalDatabase db(m_home, clock);
        await(db.initialize());
        QCOMPARE(log.lines()
                     .filter(QStringLiteral("[Store] Set aside the undecodable frame of "
                                            "key 1 at byte "))
                     .size(),
                 2);
        for (auto it = bad.cbegin(); it != bad.cend(); ++it) {
            const QString kept =
                m_home + u'/' + BoxFile::undecodableFilePrefix(it.key()) + QString::number(kNow);
            QCOMPARE(readAll(kept).toHex(), it.value().toHex());
            QCOMPARE(mode(kept), 0600);
            QCOMPARE(readAll(m_home + u'/' + BoxFile::dataFileName(it.key())).toHex(),
                     before[it.key()].toHex());
        }
        for (quint32 key = 0; key < 3; ++key) {
            QCOMPARE(db.sessionsDao().getSessionById(key)->startTimeMs, qint64(10 + key));
            const auto shot = db.activitiesDao().box().get(key);
            QVERIFY(shot->imageBase64.isInFile());
            QCOMPARE(await(db.activitiesDao().readImage(shot)), images[key]);
        }
        QCOMPARE(db.activitiesDao().box().keys(), (QList<quint32>{0, 1, 2}));
        QCOMPARE(await(db.sessionsDao().insertSession(session(20))), 3u);
        await(db.close());
    }

    void lockThatLostItsPathIsTakenAgain_data() {
        QTest::addColumn<bool>("thirdStartLocks");
        QTest::newRow("the path names a new, free lock file") << false;
        QTest::newRow("a third start locked the new lock file") << true;
    }
    void lockThatLostItsPathIsTakenAgain() {
        QFETCH(bool, thirdStartLocks);
        QVERIFY(QDir().mkpath(m_home));
        const QByteArray lockPath =
            QFile::encodeName(m_home + u'/' + BoxFile::lockFileName(kSessions));
        int third = -1;
        InterferingCalls calls;
        // Just after this start locks, the closing agent deletes that file, and the path is
        // made again by someone else.
        calls.afterLock = [&] {
            QVERIFY(::unlink(lockPath.constData()) == 0);
            third = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            QVERIFY(third >= 0);
            if (thirdStartLocks) {
                QVERIFY(::flock(third, LOCK_EX | LOCK_NB) == 0);
            }
        };
        if (thirdStartLocks) {
            try {
                await(BoxBase::open(m_home, kSessions, m_codecs, 0, {.calls = &calls}));
                QFAIL("two starts hold the box");
            } catch (const StoreError& e) {
                QCOMPARE(e.kind(), StoreError::Kind::Locked);
            }
        } else {
            auto box = await(BoxBase::open(m_home, kSessions, m_codecs, 0, {.calls = &calls}));
            // The file the path names now is the one this box holds.
            const int probe = ::open(lockPath.constData(), O_RDWR | O_CLOEXEC);
            QVERIFY(probe >= 0);
            QCOMPARE(::flock(probe, LOCK_EX | LOCK_NB), -1);
            ::close(probe);
            await(box->close());
        }
        QVERIFY(third >= 0);
        ::close(third);
    }

    void failedCompactionIsTriedAgainAtTheNextWrite() {
        bool failing = true;
        InterferingCalls calls;
        calls.failOpen = [&failing](const QByteArray& path) {
            return failing && path.endsWith(".boxc") ? EIO : 0;
        };
        auto box = await(BoxBase::open(m_home, kSessions, m_codecs, 0, {.calls = &calls}));
        auto s = session(1);
        await(box->add(s));
        test::LogCapture log;
        for (int i = 0; i < 61; ++i) {
            s->durationSeconds = i;
            await(s->save());
        }
        QCOMPARE(log.lines().filter(QStringLiteral("Could not open")).size(), 1);
        QCOMPARE(box->deletedEntries(), 61);
        const qint64 grown = fileSize(dataPath());

        failing = false;
        s->durationSeconds = 100;
        await(s->save());
        QCOMPARE(box->deletedEntries(), 0);
        QVERIFY(fileSize(dataPath()) < grown / 10);
        await(box->close());
        auto again = open();
        QCOMPARE(std::static_pointer_cast<EmpSessionModel>(again->get(0))->durationSeconds, 100);
        await(again->close());
    }

    void badChecksumInTheMiddleDropsThatFrameAndEverythingAfter() {
        {
            auto box = open();
            for (int i = 0; i < 5; ++i) {
                await(box->add(session(1000 + i)));
            }
            await(box->close());
        }
        const QString path = dataPath();
        const qint64 frame = fileSize(path) / 5;
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.seek(2 * frame + 20);
        const char flipped = static_cast<char>(f.peek(1)[0] ^ 0x40);
        f.write(&flipped, 1);
        f.close();

        test::LogCapture log;
        auto box = open();
        QCOMPARE(box->keys(), (QList<quint32>{0, 1}));
        QCOMPARE(std::static_pointer_cast<EmpSessionModel>(box->get(1))->startTimeMs, 1001);
        QCOMPARE(log.count(QStringLiteral("Recovering corrupted box.")), 1);
        QCOMPARE(fileSize(path), 2 * frame);
        await(box->close());
    }

    void compactionFileIsRestoredOrDiscarded_data() {
        QTest::addColumn<bool>("dataFileToo");
        QTest::newRow("only the compaction file") << false;
        QTest::newRow("both files") << true;
    }
    void compactionFileIsRestoredOrDiscarded() {
        QFETCH(bool, dataFileToo);
        {
            auto box = open();
            await(box->add(session(1)));
            await(box->close());
        }
        const QString compaction = m_home + u'/' + BoxFile::compactionFileName(kSessions);
        if (dataFileToo) {
            QVERIFY(QFile::copy(dataPath(), compaction));
            // The data file stays authoritative; the half-written copy must go.
            QVERIFY(QFile::resize(compaction, 10));
        } else {
            QVERIFY(QFile::rename(dataPath(), compaction));
        }
        test::LogCapture log;
        auto box = open();
        QCOMPARE(box->length(), 1);
        QCOMPARE(log.count(QStringLiteral("Restoring compacted file.")), dataFileToo ? 0 : 1);
        QVERIFY(!QFile::exists(compaction));
        QVERIFY(QFile::exists(dataPath()));
        await(box->close());
    }

    void replacedFramesAreCompactedAtTheThreshold() {
        auto box = open();
        auto s = session(1);
        await(box->add(s));
        const qint64 frame = fileSize(dataPath());
        for (int i = 1; i <= 60; ++i) {
            s->durationSeconds = i;
            await(s->save());
        }
        QCOMPARE(box->deletedEntries(), 60);
        QCOMPARE(fileSize(dataPath()), 61 * frame); // 60 is not above the threshold
        s->durationSeconds = 61;
        await(s->save());
        QCOMPARE(box->deletedEntries(), 0);
        QCOMPARE(fileSize(dataPath()), frame);
        for (int i = 62; i <= 100; ++i) {
            s->durationSeconds = i;
            await(s->save());
        }
        QCOMPARE(box->length(), 1);
        QCOMPARE(fileSize(dataPath()), 40 * frame);
        await(box->close());
        auto again = open();
        QCOMPARE(again->deletedEntries(), 39);
        QCOMPARE(std::static_pointer_cast<EmpSessionModel>(again->get(0))->durationSeconds, 100);
        await(again->close());
    }

    void compactionKeepsTheLastFrameOfEachLiveKeyInFileOrder() {
        const RecordCodec& codec = *m_codecs->find(0);
        auto box = open();
        std::vector<std::shared_ptr<EmpSessionModel>> s;
        for (int i = 0; i < 5; ++i) {
            s.push_back(session(i));
            await(box->add(s.back()));
        }
        // 60 replacements reach the threshold; deleting key 2 goes over it.
        for (int round = 1; round <= 20; ++round) {
            for (int key : {3, 1, 4}) {
                s[size_t(key)]->durationSeconds = round * 10 + key;
                await(s[size_t(key)]->save());
            }
        }
        await(box->remove(2));
        QCOMPARE(box->deletedEntries(), 0);
        QByteArray expected;
        for (int key : {0, 3, 1, 4}) {
            expected += Frame::encodeValue(quint32(key), codec, *s[size_t(key)]);
        }
        QFile file(dataPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().toHex(), expected.toHex());
        await(box->close());

        auto again = open(); // the keys come back out of order from the file
        QCOMPARE(again->keys(), (QList<quint32>{0, 1, 3, 4}));
        QCOMPARE(again->deletedEntries(), 0);
        for (int key : {0, 1, 3, 4}) {
            auto r = std::static_pointer_cast<EmpSessionModel>(again->get(quint32(key)));
            QCOMPARE(r->durationSeconds, s[size_t(key)]->durationSeconds);
            QCOMPARE(r->key(), std::optional<quint32>(quint32(key)));
        }
        QCOMPARE(await(again->add(session(9))), 5u);
        await(again->close());
    }

    void deletedHighestKeyIsNotReissuedUntilCompactedAndReopened() {
        {
            auto box = open();
            for (int i = 0; i < 3; ++i) {
                await(box->add(session(i)));
            }
            await(box->remove(2));
            QCOMPARE(await(box->add(session(3))), 3u);
            await(box->remove(3));
            await(box->close());
        }
        {
            auto box = open(); // no compaction ran: the frames of key 3 are still there
            QCOMPARE(box->keys(), (QList<quint32>{0, 1}));
            QCOMPARE(await(box->add(session(4))), 4u);
            QList<quint32> all;
            for (int i = 0; i < 70; ++i) {
                all.push_back(await(box->add(session(10 + i))));
            }
            await(box->deleteAll(all + QList<quint32>{4, 1, 999}));
            QCOMPARE(box->keys(), (QList<quint32>{0}));
            await(box->close());
        }
        auto box = open(); // compacted: only key 0 is left in the file
        QCOMPARE(await(box->add(session(5))), 1u);
        await(box->close());
    }

    void secondProcessCannotOpenTheStore() {
        VirtualClock clock;
        LocalDatabase db(m_home, clock);
        await(db.initialize());
        QCOMPARE(runProbe(), 3); // locked
        await(db.close());
        QCOMPARE(runProbe(), 0);
    }

    void failedAppendIsUndoneInMemoryAndOnDisk() {
        auto box = open();
        auto first = session(1);
        await(box->add(first));
        await(box->add(session(2)));
        const qint64 size = fileSize(dataPath());

        {
            FileSizeLimit limit(size);
            QVERIFY_THROWS_EXCEPTION(StoreError, await(box->add(session(3))));
            QCOMPARE(box->keys(), (QList<quint32>{0, 1}));

            auto replacement = session(77);
            QVERIFY_THROWS_EXCEPTION(StoreError, await(box->put(0, replacement)));
            QCOMPARE(box->get(0), std::static_pointer_cast<StoredObject>(first));
            QCOMPARE(first->key(), std::optional<quint32>(0));
            QVERIFY(!replacement->isInBox());

            QVERIFY_THROWS_EXCEPTION(StoreError, await(box->deleteAll({0, 1})));
            QCOMPARE(box->keys(), (QList<quint32>{0, 1}));
            QCOMPARE(fileSize(dataPath()), size);
        }

        QCOMPARE(await(box->add(session(4))), 3u);
        await(box->close());
        auto again = open();
        QCOMPARE(again->keys(), (QList<quint32>{0, 1, 3}));
        QCOMPARE(std::static_pointer_cast<EmpSessionModel>(again->get(0))->startTimeMs, 1);
        await(again->close());
    }

    void writesIssuedTogetherLandInOrder() {
        auto box = open();
        auto s = session(1);
        await(box->add(s));
        s->durationSeconds = 10;
        QCoro::Task<void> a = s->save();
        s->durationSeconds = 20;
        QCoro::Task<void> b = s->save();
        QCoro::Task<void> c = box->remove(0);
        QCoro::Task<quint32> d = box->add(session(2));
        await(std::move(a));
        await(std::move(b));
        await(std::move(c));
        QCOMPARE(await(std::move(d)), 1u);
        await(box->close());
        auto again = open();
        QCOMPARE(again->keys(), (QList<quint32>{1}));
        await(again->close());
    }

    void compactionStopsAtAnUnexpectedEndOfFile() {
        {
            auto box = open();
            for (int i = 0; i < 3; ++i) {
                await(box->add(session(i)));
            }
            await(box->close());
        }
        BoxReader::Loaded loaded;
        auto file = BoxFile::open(m_home, kSessions, *m_codecs, 0, loaded);
        const qint64 size = file->size();
        QVERIFY(QFile::resize(dataPath(), size - 1)); // someone else cut the file
        try {
            file->compact();
            QFAIL("compaction went through");
        } catch (const StoreError& e) {
            QCOMPARE(e.message(), QStringLiteral("Could not compact box: Unexpected EOF."));
        }
        QVERIFY(!QFile::exists(m_home + u'/' + BoxFile::compactionFileName(kSessions)));
        QCOMPARE(fileSize(dataPath()), size - 1);
        file->close();
    }

    void closedBoxRefusesWrites() {
        auto box = open();
        auto s = session(1);
        await(box->add(s));
        await(box->close());
        QVERIFY_THROWS_EXCEPTION(StoreError, await(box->add(session(2))));
        QVERIFY_THROWS_EXCEPTION(StoreError, await(s->save()));
    }

    void recordIsStoredUnderOneKeyOnly() {
        auto box = open();
        auto s = session(1);
        await(box->add(s));
        QVERIFY_THROWS_EXCEPTION(StoreError, await(box->add(s)));
        QVERIFY_THROWS_EXCEPTION(StoreError, await(box->put(5, s)));
        await(box->close());
    }

private:
    // Makes appends past `bytes` fail with EFBIG instead of raising SIGXFSZ.
    struct FileSizeLimit {
        explicit FileSizeLimit(qint64 bytes) {
            ::getrlimit(RLIMIT_FSIZE, &m_old);
            m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit = m_old;
            limit.rlim_cur = static_cast<rlim_t>(bytes);
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ~FileSizeLimit() {
            ::setrlimit(RLIMIT_FSIZE, &m_old);
            std::signal(SIGXFSZ, m_oldHandler);
        }
        Q_DISABLE_COPY_MOVE(FileSizeLimit)
        rlimit m_old{};
        void (*m_oldHandler)(int) = nullptr;
    };

    std::shared_ptr<BoxBase> open() { return await(BoxBase::open(m_home, kSessions, m_codecs, 0)); }
    QString dataPath() const { return m_home + u'/' + BoxFile::dataFileName(kSessions); }
    static bool writeFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }

    int runProbe() {
        QProcess probe;
        probe.start(QStringLiteral(LUMETRA_STORE_PROBE), {m_home});
        if (!probe.waitForFinished(30000)) {
            return -1;
        }
        return probe.exitCode();
    }

    std::shared_ptr<CodecRegistry> m_codecs = std::make_shared<CodecRegistry>();
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_home;
};

QTEST_GUILESS_MAIN(BoxTest)
#include "tst_box.moc"
