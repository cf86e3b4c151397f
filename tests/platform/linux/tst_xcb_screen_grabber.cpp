// The X11 grab against a real X server (scripts/with-test-session.sh gives one): known pixels
// drawn on the root window come back through shared memory and through GetImage, and survive
// the encoding to PNG.
#include "platform/linux/XcbScreenGrabber.h"
#include "services/screenshots/FrameEncoder.h"
#include "support/LogCapture.h"

#include <QImage>
#include <QTest>
#include <cstdlib>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/xcb.h>

using namespace lumetra;

Q_DECLARE_METATYPE(lumetra::XcbScreenGrabber::Transfer)

namespace {

// B, G, R of pixel (x, y) in what the test draws.
void colourAt(int x, int y, uchar* bgr) {
    bgr[0] = uchar(x * 13 + y * 3);
    bgr[1] = uchar((x / 7) ^ (y * 11));
    bgr[2] = uchar(y * 5 + x / 3);
}

// Paints the whole root window with the test pattern, in strips small enough for one request.
// The connection must stay open: Xvfb resets, and clears the root, when its last client leaves.
bool paintRoot(xcb_connection_t* c, QSize& size) {
    if (xcb_connection_has_error(c) != 0) {
        return false;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const int w = screen->width_in_pixels;
    const int h = screen->height_in_pixels;
    size = QSize(w, h);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, screen->root, 0, nullptr);
    constexpr int kStrip = 16;
    QByteArray strip(qsizetype(w) * kStrip * 4, '\0');
    for (int y0 = 0; y0 < h; y0 += kStrip) {
        const int rows = std::min(kStrip, h - y0);
        auto* p = reinterpret_cast<uchar*>(strip.data());
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < w; ++x) {
                uchar* px = p + (qsizetype(y) * w + x) * 4;
                colourAt(x, y0 + y, px);
                px[3] = 0;
            }
        }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, gc, quint16(w), quint16(rows), 0,
                      qint16(y0), 0, screen->root_depth, quint32(qsizetype(w) * rows * 4), p);
    }
    xcb_free_gc(c, gc);
    // A round trip: everything above has been done once it answers.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return xcb_connection_has_error(c) == 0;
}

int sharedSegmentsOfThisProcess() {
    shm_info info{};
    const int highest = shmctl(0, SHM_INFO, reinterpret_cast<shmid_ds*>(&info));
    int mine = 0;
    for (int i = 0; i <= highest; ++i) {
        shmid_ds ds{};
        if (shmctl(i, SHM_STAT, &ds) >= 0 && ds.shm_cpid == getpid()) {
            ++mine;
        }
    }
    return mine;
}

} // namespace

class XcbScreenGrabberTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            QSKIP("needs an X server (scripts/with-test-session.sh)");
        }
        m_painter = xcb_connect(nullptr, nullptr);
        QVERIFY(paintRoot(m_painter, m_size));
    }
    void cleanupTestCase() {
        if (m_painter != nullptr) {
            xcb_disconnect(m_painter);
        }
    }

    void grabReturnsTheRootWindowPixels_data() {
        QTest::addColumn<XcbScreenGrabber::Transfer>("transfer");
        QTest::addColumn<bool>("shared");
        QTest::newRow("shared memory")
            << XcbScreenGrabber::Transfer::SharedMemoryWhenOffered << true;
        QTest::newRow("GetImage") << XcbScreenGrabber::Transfer::PlainOnly << false;
    }
    void grabReturnsTheRootWindowPixels() {
        QFETCH(XcbScreenGrabber::Transfer, transfer);
        QFETCH(bool, shared);
        XcbScreenGrabber grabber({}, transfer);
        // Twice over one connection; the second must not find anything left over.
        for (int round = 0; round < 2; ++round) {
            const std::optional<ScreenFrame> frame = grabber.grab();
            QVERIFY(frame);
            QCOMPARE(grabber.lastGrabShared(), shared);
            QCOMPARE(QSize(frame->width, frame->height), m_size);
            QCOMPARE(frame->raw.size(), qsizetype(m_size.width()) * m_size.height() * 4);
            const auto* p = reinterpret_cast<const uchar*>(frame->raw.constData());
            for (int y = 0; y < frame->height; ++y) {
                for (int x = 0; x < frame->width; ++x) {
                    uchar bgr[3];
                    colourAt(x, y, bgr);
                    const uchar* px = p + (qsizetype(y) * frame->width + x) * 4;
                    if (px[0] != bgr[0] || px[1] != bgr[1] || px[2] != bgr[2]) {
                        QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs").arg(x).arg(y)));
                    }
                }
            }
            QTRY_COMPARE(sharedSegmentsOfThisProcess(), 0);
        }
    }

    void capturedScreenDecodesToTheSamePixels() {
        XcbScreenGrabber grabber;
        std::optional<ScreenFrame> frame = grabber.grab();
        QVERIFY(frame);
        const ScreenCapture capture = FrameEncoder::encode(std::move(*frame));
        QImage image;
        QVERIFY(image.loadFromData(QByteArray::fromBase64(capture.fullBase64.toLatin1()), "PNG"));
        QCOMPARE(image.size(), m_size);
        QVERIFY(image.hasAlphaChannel());
        image = image.convertToFormat(QImage::Format_RGBA8888);
        for (int y = 0; y < image.height(); ++y) {
            const uchar* row = image.constScanLine(y);
            for (int x = 0; x < image.width(); ++x) {
                uchar bgr[3];
                colourAt(x, y, bgr);
                const uchar* px = row + x * 4;
                if (px[0] != bgr[2] || px[1] != bgr[1] || px[2] != bgr[0] || px[3] != 255) {
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs").arg(x).arg(y)));
                }
            }
        }
    }

    void noDisplayGivesNoFrameAndOneLine() {
        test::LogCapture log;
        XcbScreenGrabber grabber(":65000");
        QVERIFY(!grabber.grab());
        QVERIFY(!grabber.grab());
        QCOMPARE(log.count(QStringLiteral("[Screenshot] No X11 display to capture")), 1);
    }

private:
    xcb_connection_t* m_painter = nullptr;
    QSize m_size;
};

QTEST_GUILESS_MAIN(XcbScreenGrabberTest)
#include "tst_xcb_screen_grabber.moc"
