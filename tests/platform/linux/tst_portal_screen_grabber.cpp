// The desktop portal's screenshot against a fake portal on the private bus of
// scripts/with-test-session.sh: the request without a dialog, the answer on the request path
// the portal derives from the caller's name and token, the PNG it leaves, and the refusals and
// silences that are remembered instead of asked again.
#include "core/VirtualClock.h"
#include "platform/linux/PortalScreenGrabber.h"
#include "support/BusThread.h"
#include "support/LogCapture.h"
#include "support/TestCoro.h"

#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace lumetra;
using test::await;

namespace {

const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRefused = QStringLiteral("Screenshots were refused on this desktop");

// The portal's Screenshot interface as the real one answers it: the handle first, then the
// Response signal on it.
class FakeScreenshotPortal final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")

public:
    enum class Answer { picture, cancelled, denied, never };

    // Set and read through BusThread::run.
    Answer answer = Answer::picture;
    QImage picture;
    QString folder;
    int requests = 0;
    QVariantMap lastOptions;
    QString lastHandle;
    QString lastFile;

public Q_SLOTS:
    QDBusObjectPath Screenshot(const QString& parentWindow, const QVariantMap& options) {
        Q_UNUSED(parentWindow);
        ++requests;
        lastOptions = options;
        QString sender = message().service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        lastHandle = kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') +
                     options.value(QStringLiteral("handle_token")).toString();
        setDelayedReply(true);
        connection().send(message().createReply(QVariant::fromValue(QDBusObjectPath(lastHandle))));
        if (answer == Answer::never) {
            return {};
        }
        uint code = 0;
        QVariantMap results;
        if (answer == Answer::picture) {
            lastFile = folder + QStringLiteral("/Screenshot %1.png").arg(requests);
            picture.save(lastFile, "PNG");
            results.insert(QStringLiteral("uri"), QUrl::fromLocalFile(lastFile).toString());
        } else {
            code = answer == Answer::cancelled ? 1 : 2;
        }
        QDBusMessage response =
            QDBusMessage::createSignal(lastHandle, QStringLiteral("org.freedesktop.portal.Request"),
                                       QStringLiteral("Response"));
        response << code << results;
        connection().send(response);
        return {};
    }
};

// A portal that was built without a screenshot backend.
class BarePortal final : public QObject {
    Q_OBJECT
};

QImage pattern() {
    QImage image(48, 32, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixelColor(x, y, QColor(x * 5, y * 7, (x ^ y) * 3));
        }
    }
    return image;
}

bool sameAsImage(const ScreenFrame& frame, const QImage& image) {
    if (QSize(frame.width, frame.height) != image.size()) {
        return false;
    }
    const auto* p = reinterpret_cast<const uchar*>(frame.raw.constData());
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const uchar* px = p + (qsizetype(y) * frame.width + x) * 4;
            if (QColor(px[2], px[1], px[0]) != image.pixelColor(x, y)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

class PortalScreenGrabberTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(),
                 "needs a session bus: run inside scripts/with-test-session.sh");
        QVERIFY(m_folder.isValid());
    }

    void init() {
        m_bus = std::make_unique<test::BusThread>();
        m_portal = m_bus->start<FakeScreenshotPortal>(
            QString::fromLatin1(PortalScreenGrabber::kService), kPortalPath);
        QVERIFY(m_bus->registered());
        m_bus->run([this] {
            m_portal->folder = m_folder.path();
            m_portal->picture = pattern();
        });
    }
    void cleanup() { m_bus.reset(); }

    void thePictureIsReadAndItsFileRemoved() {
        VirtualClock clock(0);
        PortalScreenGrabber grabber(QDBusConnection::sessionBus(), clock);
        QVERIFY(grabber.grabsOnEventLoop());
        const std::optional<ScreenFrame> frame = await(grabber.grabOnEventLoop());
        QVERIFY(frame);
        QVERIFY(sameAsImage(*frame, pattern()));
        QString file;
        QVariantMap options;
        m_bus->run([&] {
            file = m_portal->lastFile;
            options = m_portal->lastOptions;
        });
        QVERIFY(!file.isEmpty());
        QVERIFY(!QFile::exists(file));
        QCOMPARE(options.value(QStringLiteral("interactive")), QVariant(false));
        QVERIFY(!grabber.notice());

        // Asked again for the next screenshot: the desktop's permission stands.
        QVERIFY(await(grabber.grabOnEventLoop()));
        QCOMPARE(requests(), 2);
    }

    void aRefusalIsRememberedAndNeverAskedAgain_data() {
        QTest::addColumn<FakeScreenshotPortal::Answer>("answer");
        QTest::addColumn<QString>("line");
        QTest::newRow("the user cancelled")
            << FakeScreenshotPortal::Answer::cancelled
            << QStringLiteral(
                   "[Screenshot] The desktop refused the screenshot (response 1); not asking "
                   "again");
        QTest::newRow("the desktop denied it")
            << FakeScreenshotPortal::Answer::denied
            << QStringLiteral(
                   "[Screenshot] The desktop refused the screenshot (response 2); not asking "
                   "again");
    }
    void aRefusalIsRememberedAndNeverAskedAgain() {
        QFETCH(FakeScreenshotPortal::Answer, answer);
        QFETCH(QString, line);
        m_bus->run([&] { m_portal->answer = answer; });
        VirtualClock clock(0);
        PortalScreenGrabber grabber(QDBusConnection::sessionBus(), clock);
        test::LogCapture log;
        QVERIFY(!await(grabber.grabOnEventLoop()));
        QCOMPARE(grabber.notice(), std::optional<QString>(kRefused));
        QVERIFY(!await(grabber.grabOnEventLoop()));
        QVERIFY(!await(grabber.grabOnEventLoop()));
        QCOMPARE(requests(), 1);
        QCOMPARE(log.lines(), QStringList{line});
    }

    // A question nobody answers is given up after a while and not asked again; meanwhile
    // further screenshots do not pile up more questions.
    void noAnswerIsGivenUpAndNotAskedAgain() {
        m_bus->run([&] { m_portal->answer = FakeScreenshotPortal::Answer::never; });
        VirtualClock clock(0);
        PortalScreenGrabber grabber(QDBusConnection::sessionBus(), clock);
        test::LogCapture log;
        QCoro::Task<std::optional<ScreenFrame>> waiting = grabber.grabOnEventLoop();
        QTRY_COMPARE(requests(), 1);
        QVERIFY(!await(grabber.grabOnEventLoop()));
        clock.advance(PortalScreenGrabber::kAnswerTimeoutMs - 1);
        QCoreApplication::processEvents();
        QVERIFY(!grabber.notice());
        clock.advance(1);
        QVERIFY(!await(std::move(waiting)));
        QCOMPARE(grabber.notice(), std::optional<QString>(kRefused));
        QVERIFY(!await(grabber.grabOnEventLoop()));
        QCOMPARE(requests(), 1);
        QCOMPARE(log.lines(),
                 QStringList{QStringLiteral("[Screenshot] The desktop did not answer the "
                                            "screenshot request; not asking again")});
    }

    void aPortalWithoutScreenshotsGivesTheUnavailableNotice() {
        m_bus.reset();
        test::BusThread bare;
        bare.start<BarePortal>(QString::fromLatin1(PortalScreenGrabber::kService), kPortalPath);
        QVERIFY(bare.registered());
        VirtualClock clock(0);
        PortalScreenGrabber grabber(QDBusConnection::sessionBus(), clock);
        test::LogCapture log;
        QVERIFY(!await(grabber.grabOnEventLoop()));
        QCOMPARE(grabber.notice(), std::optional<QString>(QStringLiteral(
                                       "Screenshots are unavailable on this desktop")));
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().front().startsWith(
            QStringLiteral("[Screenshot] The desktop portal takes no screenshots: ")));
    }

private:
    int requests() {
        int n = 0;
        m_bus->run([&] { n = m_portal->requests; });
        return n;
    }

    QTemporaryDir m_folder;
    std::unique_ptr<test::BusThread> m_bus;
    FakeScreenshotPortal* m_portal = nullptr;
};

QTEST_GUILESS_MAIN(PortalScreenGrabberTest)
#include "tst_portal_screen_grabber.moc"
