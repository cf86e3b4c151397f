// Figures for the screenshot box as 45 days of captures leave it: resident memory and open
// time against the same box empty and against reading the file once, the time to read one
// image back for its upload, and what marking one uploaded costs (the whole record written
// again, its image copied from the file, and flushed). Prints figures; checks only its sanity.
//
// Usage: bench_screenshot_box [--dir DIR] [--shots N] [--image-chars N] [--thumb-chars N]
//                             [--opens N] [--samples N]
// The file is shots × image-chars bytes (1 500 × 2.5 MB is about 3.7 GB): mind the disk.

#include "data/database/BoxBase.h"
#include "data/database/CodecRegistry.h"
#include "data/database/Frame.h"
#include "data/database/models/EmpActivityModel.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <vector>

using namespace lumetra;

namespace {

using Steady = std::chrono::steady_clock;

constexpr qint64 kStartMs = 1735689600000; // 2025-01-01 00:00 UTC
const QString kBox = QStringLiteral("emp_activities");

double msSince(Steady::time_point t0) {
    return std::chrono::duration<double, std::milli>(Steady::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double mb(qint64 bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// VmRSS or VmHWM from /proc/self/status, in bytes.
qint64 statusBytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(qstrlen(field)).trimmed().split(' ').front().toLongLong() * 1024;
        }
    }
    return -1;
}

// A PNG does not compress: random bytes in base64 are as close as text gets to it.
QByteArray base64Noise(qsizetype chars, std::mt19937_64& rng) {
    QByteArray raw(chars * 3 / 4 + 3, Qt::Uninitialized);
    for (qsizetype i = 0; i + 8 <= raw.size(); i += 8) {
        const quint64 v = rng();
        std::memcpy(raw.data() + i, &v, 8);
    }
    return raw.toBase64().left(chars);
}

std::shared_ptr<EmpActivityModel> screenshot(int n, const QByteArray& image,
                                             const QByteArray& thumbnail) {
    auto r = std::make_shared<EmpActivityModel>();
    r->member = QStringLiteral("1042");
    r->sessionLocalId = n / 12;
    r->activityType = QStringLiteral("SCREENSHOT");
    r->imageBase64 = HeldText::fromUtf8(image);
    r->thumbnailBase64 = HeldText::fromUtf8(thumbnail);
    r->synced = 0;
    r->timestampMs = kStartMs + qint64(n) * 1800000;
    r->createdAtMs = r->timestampMs;
    return r;
}

// Writes the box file directly, frame after frame: how it was filled is not what is measured.
qint64 writeBox(const QString& path, const CodecRegistry& codecs, int shots, qsizetype imageChars,
                qsizetype thumbChars) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qFatal("cannot write %s", qPrintable(path));
    }
    std::mt19937_64 rng(12);
    QByteArray image = base64Noise(imageChars, rng);
    const QByteArray thumbnail = base64Noise(thumbChars, rng);
    const RecordCodec& codec = *codecs.find(EmpActivityModel::kTypeId);
    for (int n = 0; n < shots; ++n) {
        // Each image its own, without generating megabytes of noise per shot.
        const QByteArray stamp = QByteArray::number(n, 36).rightJustified(16, 'A');
        std::memcpy(image.data(), stamp.constData(), 16);
        const QByteArray frame =
            Frame::encodeValue(quint32(n), codec, *screenshot(n, image, thumbnail));
        if (file.write(frame) != frame.size()) {
            qFatal("write failed");
        }
    }
    // On disk before anything is timed, as a box written over weeks is: otherwise the first
    // flushed write after it pays for writing back the whole file.
    if (!file.flush() || ::fsync(file.handle()) != 0) {
        qFatal("flush failed");
    }
    file.close();
    return QFile(path).size();
}

// Reading the whole file once through read(): the least any open that checks every frame
// can cost.
double readFloorMs(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    std::vector<char> buffer(4 << 20);
    const auto t0 = Steady::now();
    qint64 total = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) {
        total += n;
    }
    const double ms = msSince(t0);
    ::close(fd);
    if (total <= 0) {
        qFatal("nothing read");
    }
    return ms;
}

struct Opened {
    std::shared_ptr<BoxBase> box;
    double ms;
    qint64 rssGrowth;
};

Opened openBox(const QString& dir, const std::shared_ptr<CodecRegistry>& codecs) {
    const qint64 before = statusBytes("VmRSS:");
    const auto t0 = Steady::now();
    auto box = QCoro::waitFor(BoxBase::open(dir, kBox, codecs, EmpActivityModel::kTypeId));
    const double ms = msSince(t0);
    return {box, ms, statusBytes("VmRSS:") - before};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption dirOption(QStringLiteral("dir"), QStringLiteral("Work folder."),
                                       QStringLiteral("dir"));
    const QCommandLineOption shotsOption(QStringLiteral("shots"), QStringLiteral("Screenshots."),
                                         QStringLiteral("n"), QStringLiteral("1500"));
    const QCommandLineOption imageOption(QStringLiteral("image-chars"),
                                         QStringLiteral("Base64 characters per full image."),
                                         QStringLiteral("n"), QStringLiteral("2500000"));
    const QCommandLineOption thumbOption(QStringLiteral("thumb-chars"),
                                         QStringLiteral("Base64 characters per thumbnail."),
                                         QStringLiteral("n"), QStringLiteral("16000"));
    const QCommandLineOption opensOption(QStringLiteral("opens"), QStringLiteral("Timed opens."),
                                         QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption samplesOption(QStringLiteral("samples"),
                                           QStringLiteral("Timed reads and marks."),
                                           QStringLiteral("n"), QStringLiteral("20"));
    parser.addOptions(
        {dirOption, shotsOption, imageOption, thumbOption, opensOption, samplesOption});
    parser.process(app);
    const int shots = parser.value(shotsOption).toInt();
    const qsizetype imageChars = parser.value(imageOption).toLongLong();
    const qsizetype thumbChars = parser.value(thumbOption).toLongLong();
    const int opens = std::max(1, parser.value(opensOption).toInt());
    const int samples = std::clamp(parser.value(samplesOption).toInt(), 1, shots);

    QTemporaryDir temporary(parser.isSet(dirOption)
                                ? parser.value(dirOption) + QStringLiteral("/bench-XXXXXX")
                                : QDir::tempPath() + QStringLiteral("/bench-XXXXXX"));
    const QString emptyDir = temporary.filePath(QStringLiteral("empty"));
    const QString fullDir = temporary.filePath(QStringLiteral("full"));
    QDir().mkpath(emptyDir);
    QDir().mkpath(fullDir);

    auto codecs = std::make_shared<CodecRegistry>();
    CodecRegistry::registerAgentCodecs(*codecs);

    std::printf("screenshot box: %d shots, %lld base64 chars each, thumbnails of %lld chars\n",
                shots, static_cast<long long>(imageChars), static_cast<long long>(thumbChars));
    const auto tWrite = Steady::now();
    const qint64 fileBytes = writeBox(fullDir + QStringLiteral("/emp_activities.box"), *codecs,
                                      shots, imageChars, thumbChars);
    std::printf("file: %.1f MB, written in %.1f s\n", mb(fileBytes), msSince(tWrite) / 1000);

    const qint64 baseline = statusBytes("VmRSS:");
    Opened empty = openBox(emptyDir, codecs);
    const qint64 withEmpty = statusBytes("VmRSS:");
    std::printf("resident: %.1f MB before any box, %.1f MB with the empty box open "
                "(open %.2f ms)\n",
                mb(baseline), mb(withEmpty), empty.ms);

    // Warm and cold alike for both: the read floor is taken right before each open.
    std::vector<double> floors;
    std::vector<double> openMs;
    qint64 withFull = 0;
    std::shared_ptr<BoxBase> box;
    for (int i = 0; i < opens; ++i) {
        floors.push_back(readFloorMs(fullDir + QStringLiteral("/emp_activities.box")));
        if (box) {
            QCoro::waitFor(box->close());
            box.reset();
        }
        Opened full = openBox(fullDir, codecs);
        openMs.push_back(full.ms);
        box = full.box;
        // The agent opens its boxes once: later opens here also find what the allocator kept
        // of the records that the close before them freed.
        if (i == 0) {
            withFull = statusBytes("VmRSS:");
        }
    }
    if (!box || box->length() != shots) {
        qFatal("the box holds %lld records, not %d",
               static_cast<long long>(box ? box->length() : 0), shots);
    }
    std::printf("resident with the full box first open: %.1f MB, %.1f MB above the empty box "
                "(goal: within 30 MB); peak resident %.1f MB\n",
                mb(withFull), mb(withFull - withEmpty), mb(statusBytes("VmHWM:")));
    if (opens > 1) {
        std::printf("resident after the last open: %.1f MB above the empty box (with what the "
                    "allocator kept of the boxes closed before)\n",
                    mb(statusBytes("VmRSS:") - withEmpty));
    }
    std::printf("held as UTF-16 as before, the images alone would be %.1f MB\n",
                mb(qint64(shots) * imageChars * 2));
    const double floor = median(floors);
    const double open = median(openMs);
    std::printf("open: median %.0f ms over %d; reading the file once: median %.0f ms "
                "(%.0f MB/s); open / read = %.2f (goal: within 3)\n",
                open, opens, floor, mb(fileBytes) / (floor / 1000), open / floor);

    Box<EmpActivityModel> typed(box);
    std::vector<double> readMs;
    for (int i = 0; i < samples; ++i) {
        const quint32 key = quint32((qint64(i) * shots) / samples);
        const auto t0 = Steady::now();
        const QByteArray image = QCoro::waitFor(box->readHeldText(key, 3));
        readMs.push_back(msSince(t0));
        if (image.size() != imageChars) {
            qFatal("image %u read back as %lld chars", key, static_cast<long long>(image.size()));
        }
    }
    std::printf("read one image back for upload: median %.2f ms, max %.2f ms over %d\n",
                median(readMs), *std::max_element(readMs.begin(), readMs.end()), samples);

    std::vector<double> markMs;
    const qint64 sizeBefore = QFile(fullDir + QStringLiteral("/emp_activities.box")).size();
    for (int i = 0; i < samples; ++i) {
        const quint32 key = quint32((qint64(i) * shots) / samples + 1) % quint32(shots);
        const auto t0 = Steady::now();
        QCoro::waitFor(typed.update(key, [](EmpActivityModel& r) { r.synced = 1; }));
        markMs.push_back(msSince(t0));
        if (typed.get(key)->synced != 1 || !typed.get(key)->imageBase64.isInFile()) {
            qFatal("mark uploaded did not land");
        }
    }
    const qint64 sizeAfter = QFile(fullDir + QStringLiteral("/emp_activities.box")).size();
    std::printf("mark uploaded: median %.1f ms, max %.1f ms over %d; it appends %.2f MB a "
                "record (the whole record with its image), flushed\n",
                median(markMs), *std::max_element(markMs.begin(), markMs.end()), samples,
                mb((sizeAfter - sizeBefore) / samples));
    std::printf("resident at the end: %.1f MB\n", mb(statusBytes("VmRSS:")));

    QCoro::waitFor(box->close());
    QCoro::waitFor(empty.box->close());
    return 0;
}
