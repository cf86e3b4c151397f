// The worker's PNGs: 8-bit RGBA, deflate level 6, Paeth on every row, opaque, the frame's
// colours in the right order, and the 200 × 113 thumbnail.
#include "FakeScreenGrabber.h"
#include "services/screenshots/FrameEncoder.h"
#include "services/screenshots/PngEncoder.h"

#include <QImage>
#include <QTest>
#include <QtEndian>
#include <zlib.h>

using namespace lumetra;

namespace {

struct PngLayout {
    quint32 width = 0;
    quint32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int interlace = 0;
    QByteArray zlibStream; // every IDAT, joined
};

PngLayout readLayout(const QByteArray& png) {
    PngLayout layout;
    if (!png.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8))) {
        return layout;
    }
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        const auto* p = reinterpret_cast<const uchar*>(png.constData()) + at;
        const quint32 length = qFromBigEndian<quint32>(p);
        const QByteArray type = png.mid(at + 4, 4);
        const QByteArray data = png.mid(at + 8, length);
        if (type == "IHDR") {
            const auto* d = reinterpret_cast<const uchar*>(data.constData());
            layout.width = qFromBigEndian<quint32>(d);
            layout.height = qFromBigEndian<quint32>(d + 4);
            layout.bitDepth = d[8];
            layout.colourType = d[9];
            layout.interlace = d[12];
        } else if (type == "IDAT") {
            layout.zlibStream += data;
        }
        at += 12 + qsizetype(length);
    }
    return layout;
}

// The filter type byte that starts each row of the inflated image data.
QList<int> rowFilters(const PngLayout& layout) {
    const qsizetype rowBytes = 1 + qsizetype(layout.width) * 4;
    QByteArray raw(rowBytes * layout.height, '\0');
    uLongf size = uLongf(raw.size());
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &size,
                   reinterpret_cast<const Bytef*>(layout.zlibStream.constData()),
                   uLong(layout.zlibStream.size())) != Z_OK ||
        qsizetype(size) != raw.size()) {
        return {};
    }
    QList<int> filters;
    for (quint32 y = 0; y < layout.height; ++y) {
        filters << uchar(raw[qsizetype(y) * rowBytes]);
    }
    return filters;
}

QImage decode(const QString& base64) {
    QImage image;
    image.loadFromData(QByteArray::fromBase64(base64.toLatin1()), "PNG");
    return image.convertToFormat(QImage::Format_RGBA8888);
}

} // namespace

class ScreenshotEncodingTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pngIsRgbaLevelSixPaethOnEveryRow_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // (libpng itself leaves one-row and one-column images unfiltered; no screen is.)
        QTest::newRow("odd width") << 333 << 7;
        QTest::newRow("two rows") << 37 << 2;
        QTest::newRow("screen-like") << 320 << 180;
    }
    void pngIsRgbaLevelSixPaethOnEveryRow() {
        QFETCH(int, width);
        QFETCH(int, height);
        const ScreenFrame frame = test::patternFrame(width, height);
        const ScreenCapture capture = FrameEncoder::encode(frame);
        const PngLayout layout = readLayout(QByteArray::fromBase64(
            capture.fullBase64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors));
        QCOMPARE(layout.width, quint32(width));
        QCOMPARE(layout.height, quint32(height));
        QCOMPARE(layout.bitDepth, 8);
        QCOMPARE(layout.colourType, 6); // RGBA
        QCOMPARE(layout.interlace, 0);
        // Deflate, and FLEVEL 2: the band of level 6 (libpng shrinks the window for small
        // images, so CMF varies).
        QVERIFY(layout.zlibStream.size() > 2);
        QCOMPARE(uchar(layout.zlibStream[0]) & 0x0f, 8);
        QCOMPARE(uchar(layout.zlibStream[1]) >> 6, 2);
        const QList<int> filters = rowFilters(layout);
        QCOMPARE(filters, QList<int>(height, 4)); // Paeth

        // Standard base64 with padding.
        QCOMPARE(capture.fullBase64.size() % 4, 0);
        QCOMPARE(QByteArray::fromBase64(capture.fullBase64.toLatin1()).toBase64(),
                 capture.fullBase64.toLatin1());
    }

    void pixelsComeBackAsRgbaWithFullAlpha() {
        const ScreenFrame frame = test::patternFrame(123, 45);
        const QImage image = decode(FrameEncoder::encode(frame).fullBase64);
        QCOMPARE(image.size(), QSize(123, 45));
        const auto* src = reinterpret_cast<const uchar*>(frame.raw.constData());
        for (int y = 0; y < 45; ++y) {
            for (int x = 0; x < 123; ++x) {
                const uchar* s = src + (y * 123 + x) * 4;
                const uchar* d = image.constScanLine(y) + x * 4;
                QVERIFY2(d[0] == s[2] && d[1] == s[1] && d[2] == s[0] && d[3] == 255,
                         qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
            }
        }
    }

    // Stretched to 200 × 113 whatever the frame's shape, same channel order as the full image.
    void thumbnailIsStretchedToItsFixedSize_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("wide") << 1920 << 400;
        QTest::newRow("tall") << 300 << 900;
        QTest::newRow("smaller than the thumbnail") << 20 << 10;
    }
    void thumbnailIsStretchedToItsFixedSize() {
        QFETCH(int, width);
        QFETCH(int, height);
        // Left half R=200 G=100 B=30, right half R=10 G=20 B=240; B, G, R, X in memory.
        ScreenFrame frame{width, height, QByteArray(qsizetype(width) * height * 4, '\0')};
        auto* p = reinterpret_cast<uchar*>(frame.raw.data());
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                uchar* px = p + (qsizetype(y) * width + x) * 4;
                const bool left = x < width / 2;
                px[0] = left ? 30 : 240;
                px[1] = left ? 100 : 20;
                px[2] = left ? 200 : 10;
                px[3] = 0;
            }
        }
        const ScreenCapture capture = FrameEncoder::encode(frame);
        QVERIFY(capture.thumbBase64);
        const QImage thumb = decode(*capture.thumbBase64);
        QCOMPARE(thumb.size(),
                 QSize(FrameEncoder::kThumbnailWidth, FrameEncoder::kThumbnailHeight));
        const PngLayout layout =
            readLayout(QByteArray::fromBase64(capture.thumbBase64->toLatin1()));
        QCOMPARE(layout.colourType, 6);
        QCOMPARE(rowFilters(layout), QList<int>(113, 4));
        const uchar* leftPx = thumb.constScanLine(56) + 10 * 4;
        const uchar* rightPx = thumb.constScanLine(56) + 190 * 4;
        QCOMPARE((QList<int>{leftPx[0], leftPx[1], leftPx[2], leftPx[3]}),
                 (QList<int>{200, 100, 30, 255}));
        QCOMPARE((QList<int>{rightPx[0], rightPx[1], rightPx[2], rightPx[3]}),
                 (QList<int>{10, 20, 240, 255}));
    }

    void frameShorterThanItsSizeIsRefused() {
        ScreenFrame frame = test::patternFrame(10, 10);
        frame.raw.chop(1);
        QVERIFY_THROWS_EXCEPTION(PngEncodeError, FrameEncoder::encode(frame));
        QVERIFY_THROWS_EXCEPTION(PngEncodeError, PngEncoder::encodeBgra(nullptr, 0, 0, 0));
    }
};

QTEST_GUILESS_MAIN(ScreenshotEncodingTest)
#include "tst_screenshot_encoding.moc"
