// Writes the seed corpora of the fuzz targets: real frames from the store's own encoder, so
// the fuzzer starts from files the agent could have written. Usage: make_seeds DIR
#include "RoundTrip.h"
#include "data/database/Frame.h"
#include "data/database/models/ApplicationsUsedModel.h"
#include "data/database/models/EmpActivityModel.h"
#include "data/database/models/EmpClockinOutModel.h"
#include "data/database/models/EmpSessionModel.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <memory>
#include <vector>

using namespace lumetra;

namespace {

std::shared_ptr<StoredObject> session(qint64 startMs, bool closed) {
    auto r =
        std::make_shared<EmpSessionModel>(startMs, QStringLiteral("E-17"), QStringLiteral("P-2"),
                                          QStringLiteral("WORK"), startMs, std::nullopt, startMs);
    if (closed) {
        r->endTimeMs = startMs + 90000;
        r->durationSeconds = 90;
        r->syncToServer = 1;
        r->serverSessionId = QStringLiteral("null");
    }
    return r;
}

std::shared_ptr<StoredObject> activity(qint64 atMs) {
    auto r = std::make_shared<EmpActivityModel>();
    r->member = QStringLiteral("E-17");
    r->sessionLocalId = 3;
    r->activityType = QStringLiteral("SCREENSHOT");
    r->imageBase64 = QStringLiteral("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk");
    r->thumbnailBase64 = QStringLiteral("iVBORw0KGgo=");
    r->timestampMs = atMs;
    r->createdAtMs = atMs;
    return r;
}

std::shared_ptr<StoredObject> windowLog(qint64 startMs) {
    auto r = std::make_shared<ApplicationsUsedModel>();
    r->member = QStringLiteral("E-17");
    r->sessionLocalId = 3;
    r->appTitle = QStringLiteral("Editor");
    r->windowTitle = QStringLiteral("notes.txt \u2014 Editor");
    r->durationSeconds = 42;
    r->startTimeMs = startMs;
    r->endTimeMs = startMs + 42000;
    r->createdAtMs = startMs;
    r->processId = 4242;
    return r;
}

std::shared_ptr<StoredObject> clockInOut(qint64 atMs) {
    auto r = std::make_shared<EmpClockinOutModel>();
    r->field0 = QStringLiteral("in");
    r->field1 = atMs;
    r->field3 = QStringLiteral("E-17");
    r->field6 = QStringLiteral("office");
    return r;
}

std::shared_ptr<StoredObject> make(int typeId, int i) {
    const qint64 t = 1700000000000 + i * 60000LL;
    switch (typeId) {
    case 1:
        return activity(t);
    case 2:
        return windowLog(t);
    case 3:
        return clockInOut(t);
    default:
        return session(t, i % 2 == 1);
    }
}

QByteArray valueFrame(int typeId, quint32 key, int i) {
    return Frame::encodeValue(key, *fuzz::agentCodecs().find(typeId), *make(typeId, i));
}

bool write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "make_seeds: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fputs("usage: make_seeds DIR\n", stderr);
        return 2;
    }
    const QDir root(QFile::decodeName(argv[1]));
    const QString boxes = root.filePath(QStringLiteral("fuzz_box_file"));
    const QString frames = root.filePath(QStringLiteral("fuzz_record_frame"));
    if (!QDir().mkpath(boxes) || !QDir().mkpath(frames)) {
        std::fputs("make_seeds: cannot create the seed folders\n", stderr);
        return 1;
    }
    bool ok = write(boxes + QStringLiteral("/empty.box"), {});
    for (int typeId = 0; typeId < 4; ++typeId) {
        // Adds, a replacement and a deletion, as a box collects them while the agent runs.
        const QByteArray file = valueFrame(typeId, 0, 0) + valueFrame(typeId, 1, 1) +
                                valueFrame(typeId, 1, 2) + Frame::encodeDeletion(0) +
                                valueFrame(typeId, 2, 3);
        const QString name = QStringLiteral("kind%1").arg(typeId);
        ok = write(QStringLiteral("%1/%2.box").arg(boxes, name), file) && ok;
        ok = write(QStringLiteral("%1/%2-torn.box").arg(boxes, name), file.chopped(5)) && ok;

        const QByteArray one = valueFrame(typeId, 7, 1);
        ok = write(QStringLiteral("%1/%2.frame").arg(frames, name), one) && ok;
        // Without length and checksum: what the target wraps in a fixed-up frame.
        ok = write(QStringLiteral("%1/%2.body").arg(frames, name), one.sliced(4, one.size() - 8)) &&
             ok;
    }
    const QByteArray deletion = Frame::encodeDeletion(7);
    ok = write(frames + QStringLiteral("/deletion.frame"), deletion) && ok;
    ok = write(frames + QStringLiteral("/deletion.body"), deletion.sliced(4, 5)) && ok;
    return ok ? 0 : 1;
}
