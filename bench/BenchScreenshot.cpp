// Figures for one screenshot at common desktop sizes, each on its own Xvfb screen: how long the
// grab holds the event loop (shared memory and plain GetImage), how long the worker takes to
// make both PNGs, that time against libpng alone writing the same frame with the same settings
// (the floor), the longest stall of a 1 ms event-loop timer while the worker runs, and the PNG
// sizes. The grab is also set against copying a frame of the same size into fresh memory, the
// least any grab must do on this machine. Prints figures; checks nothing beyond its own sanity.
//
// Usage: bench_screenshot [--sizes 1920x1080,3840x2160] [--rounds N]
// Needs Xvfb on PATH (it is started and stopped here). Build in Release for real figures.

#include "platform/linux/XcbScreenGrabber.h"
#include "services/screenshots/FrameEncoder.h"
#include "services/screenshots/PngEncoder.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFont>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

using namespace lumetra;

namespace {

using SteadyClock = std::chrono::steady_clock;

double msSince(SteadyClock::time_point t0) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// An Xvfb of one screen size, on a display number it picks itself.
class Xvfb final {
public:
    Xvfb(int width, int height) {
        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        m_pid = fork();
        if (m_pid == 0) {
            dup2(fds[1], 3);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            const QByteArray screen =
                QByteArray::number(width) + 'x' + QByteArray::number(height) + "x24";
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen.constData(),
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buf[32] = {};
        ssize_t n = 0;
        while (m_pid > 0 && n < ssize_t(sizeof buf - 1)) {
            const ssize_t r = read(fds[0], buf + n, sizeof buf - 1 - size_t(n));
            if (r <= 0 || std::memchr(buf, '\n', size_t(n + r)) != nullptr) {
                n += std::max<ssize_t>(r, 0);
                break;
            }
            n += r;
        }
        close(fds[0]);
        const QByteArray number = QByteArray(buf, n).trimmed();
        if (!number.isEmpty()) {
            m_display = ':' + number;
        }
    }
    ~Xvfb() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    Q_DISABLE_COPY_MOVE(Xvfb)

    QByteArray display() const { return m_display; }

private:
    pid_t m_pid = -1;
    QByteArray m_display;
};

// Something like a working desktop: windows of text, a toolbar, a photo-like gradient with
// noise. A blank screen would make every figure meaningless.
QImage desktopLike(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0x2b, 0x3a, 0x4f));
    QPainter p(&image);
    QLinearGradient sky(0, 0, width, height);
    sky.setColorAt(0, QColor(30, 90, 160));
    sky.setColorAt(1, QColor(230, 150, 80));
    p.fillRect(QRect(width / 2, height / 8, width / 2 - 20, height / 2), sky);
    QRandomGenerator noise(7);
    for (int i = 0; i < width * height / 40; ++i) {
        const int x = width / 2 + int(noise.bounded(width / 2 - 20));
        const int y = height / 8 + int(noise.bounded(height / 2));
        image.setPixel(x, y, noise.generate() | 0xff000000u);
    }
    p.fillRect(QRect(0, 0, width, 32), QColor(240, 240, 240));
    const QRect editor(20, 50, width / 2 - 40, height - 100);
    p.fillRect(editor, Qt::white);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(14);
    p.setFont(font);
    const QStringList words{QStringLiteral("const"),   QStringLiteral("auto"),
                            QStringLiteral("return"),  QStringLiteral("frame"),
                            QStringLiteral("width"),   QStringLiteral("co_await"),
                            QStringLiteral("QString"), QStringLiteral("if (x < 0)")};
    for (int y = editor.top() + 18, line = 0; y < editor.bottom(); y += 18, ++line) {
        QString text = QString(line % 5 * 4, QLatin1Char(' '));
        for (int w = 0; w < 6 + line % 7; ++w) {
            text += words[(line * 3 + w * 5) % words.size()] + QLatin1Char(' ');
        }
        p.setPen(line % 4 == 0 ? QColor(0, 110, 0) : QColor(20, 20, 20));
        p.drawText(editor.left() + 8, y, text);
    }
    p.end();
    return image;
}

bool paint(xcb_connection_t* c, const QImage& image) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, screen->root, 0, nullptr);
    const int w = image.width();
    for (int y = 0; y < image.height(); y += 16) {
        const int rows = std::min(16, image.height() - y);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, gc, quint16(w), quint16(rows), 0,
                      qint16(y), 0, screen->root_depth, quint32(w * rows * 4),
                      image.constScanLine(y));
    }
    xcb_free_gc(c, gc);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return xcb_connection_has_error(c) == 0;
}

struct WorkerRun {
    double encodeMs = 0;
    double longestStallMs = 0;
    ScreenCapture capture;
};

// Runs the capture as the service does, the grab and the encoding both on a worker, and
// watches a 1 ms timer on this loop. The encoding time excludes the grab.
WorkerRun runWorker(XcbScreenGrabber& grabber) {
    WorkerRun run;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        run.longestStallMs = std::max(run.longestStallMs, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    ticker.start();
    QFuture<std::pair<ScreenCapture, double>> future = QtConcurrent::run([&grabber] {
        std::optional<ScreenFrame> frame = grabber.grab();
        if (!frame) {
            return std::make_pair(ScreenCapture{}, -1.0);
        }
        const auto t0 = SteadyClock::now();
        ScreenCapture capture = FrameEncoder::encode(std::move(*frame));
        return std::make_pair(std::move(capture), msSince(t0));
    });
    QEventLoop loop;
    QFutureWatcher<std::pair<ScreenCapture, double>> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished()) {
        loop.exec();
    }
    ticker.stop();
    std::tie(run.capture, run.encodeMs) = future.result();
    return run;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("sizes"), QStringLiteral("Screen sizes, WxH,…"),
                      QStringLiteral("list"), QStringLiteral("1920x1080,3840x2160")});
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("Rounds per size."),
                      QStringLiteral("n"), QStringLiteral("5")});
    parser.process(app);
    const int rounds = std::max(1, parser.value(QStringLiteral("rounds")).toInt());

    QFile loadavg(QStringLiteral("/proc/loadavg"));
    if (loadavg.open(QIODevice::ReadOnly)) {
        std::printf("load average: %s", loadavg.readAll().constData());
    }
    std::printf("screen      grab shm ms  copy ms  grab/copy  grab plain ms  worker ms  libpng ms  "
                "ratio  scale ms  loop stall ms  png KiB  base64 KiB  thumb KiB\n");
    for (const QString& size : parser.value(QStringLiteral("sizes")).split(QLatin1Char(','))) {
        const QStringList wh = size.split(QLatin1Char('x'));
        const int width = wh.value(0).toInt();
        const int height = wh.value(1).toInt();
        if (width < 1 || height < 1) {
            std::fprintf(stderr, "bad size %s\n", qPrintable(size));
            return 2;
        }
        Xvfb xvfb(width, height);
        if (xvfb.display().isEmpty()) {
            std::fprintf(stderr, "Xvfb did not start for %s\n", qPrintable(size));
            return 1;
        }
        // Kept open to the end: Xvfb clears the root when its last client leaves.
        xcb_connection_t* painter = xcb_connect(xvfb.display().constData(), nullptr);
        if (!paint(painter, desktopLike(width, height))) {
            std::fprintf(stderr, "could not paint %s\n", qPrintable(size));
            return 1;
        }
        XcbScreenGrabber shared(xvfb.display());
        XcbScreenGrabber plain(xvfb.display(), XcbScreenGrabber::Transfer::PlainOnly);
        shared.grab(); // connect and warm up outside the figures
        plain.grab();

        std::vector<double> grabShared, copy, grabPlain, worker, floor, scale, stall;
        qsizetype pngBytes = 0, base64Chars = 0, thumbBytes = 0;
        for (int r = 0; r < rounds; ++r) {
            auto t0 = SteadyClock::now();
            std::optional<ScreenFrame> frame = shared.grab();
            grabShared.push_back(msSince(t0));
            if (!frame || !shared.lastGrabShared()) {
                std::fprintf(stderr, "shared-memory grab failed\n");
                return 1;
            }
            t0 = SteadyClock::now();
            QByteArray fresh(frame->raw.constData(), frame->raw.size());
            copy.push_back(msSince(t0));
            fresh.clear();

            t0 = SteadyClock::now();
            const std::optional<ScreenFrame> plainFrame = plain.grab();
            grabPlain.push_back(msSince(t0));
            if (!plainFrame || plainFrame->raw != frame->raw) {
                std::fprintf(stderr, "the two grabs differ\n");
                return 1;
            }

            const WorkerRun run = runWorker(shared);
            if (run.encodeMs < 0) {
                std::fprintf(stderr, "the worker's grab failed\n");
                return 1;
            }
            worker.push_back(run.encodeMs);
            stall.push_back(run.longestStallMs);

            // The floor: libpng alone, same settings, on the same frame.
            t0 = SteadyClock::now();
            const QByteArray png =
                PngEncoder::encodeBgra(reinterpret_cast<const uchar*>(frame->raw.constData()),
                                       width, height, qsizetype(width) * 4);
            floor.push_back(msSince(t0));

            // The thumbnail's share: the smooth scaling of the whole frame.
            t0 = SteadyClock::now();
            const QImage wrapped(reinterpret_cast<const uchar*>(frame->raw.constData()), width,
                                 height, qsizetype(width) * 4, QImage::Format_RGBX8888);
            const QImage thumb =
                wrapped.scaled(FrameEncoder::kThumbnailWidth, FrameEncoder::kThumbnailHeight,
                               Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            scale.push_back(msSince(t0));

            pngBytes = png.size();
            base64Chars = run.capture.fullBase64.size();
            thumbBytes = run.capture.thumbBase64
                             ? QByteArray::fromBase64(run.capture.thumbBase64->toLatin1()).size()
                             : 0;
        }
        const double w = median(worker);
        const double f = median(floor);
        const double g = median(grabShared);
        const double c = median(copy);
        std::printf("%-10s  %11.1f  %7.1f  %9.2f  %13.1f  %9.1f  %9.1f  %5.2f  %8.1f  %13.1f  "
                    "%7.0f  %10.0f  "
                    "%9.1f\n",
                    qPrintable(size), g, c, g / c, median(grabPlain), w, f, w / f, median(scale),
                    *std::max_element(stall.begin(), stall.end()), pngBytes / 1024.0,
                    base64Chars / 1024.0, thumbBytes / 1024.0);
        xcb_disconnect(painter);
    }
    std::printf("medians of %d rounds; loop stall = longest gap of a 1 ms timer on the event loop "
                "while a capture grabs and encodes on the worker (the worst round)\n",
                rounds);
    return 0;
}
