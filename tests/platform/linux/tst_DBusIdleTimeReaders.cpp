#include "platform/CompositeIdleTimeReader.h"
#include "platform/IdleTimeReader.h"
#include "platform/linux/MutterIdleTimeReader.h"
#include "platform/linux/ScreenSaverIdleTimeReader.h"
#include "support/LogCapture.h"
#include "support/TestCoro.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QProcess>
#include <QTest>

using lumetra::CompositeIdleTimeReader;
using lumetra::IdleTimeReader;
using lumetra::MutterIdleTimeReader;
using lumetra::ScreenSaverIdleTimeReader;

namespace {

const QString kScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kMutter = QStringLiteral("org.gnome.Mutter.IdleMonitor");

// The screen-saver service as KDE offers it; refusing stands for GNOME's, which owns the
// name but does not implement the method.
class FakeScreenSaver final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    uint idleMs = 0;
    bool refusing = false;

public Q_SLOTS:
    uint GetSessionIdleTime() {
        if (refusing) {
            sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
                           QStringLiteral("This method is not implemented"));
        }
        return idleMs;
    }
};

class FakeMutterIdleMonitor final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Mutter.IdleMonitor")

public:
    qulonglong idleMs = 0;

public Q_SLOTS:
    qulonglong GetIdletime() { return idleMs; }
};

// The desktop's services on a second connection to the test session's bus, so the readers'
// calls really travel through the bus daemon.
class FakeDesktop final {
public:
    FakeDesktop()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                              QStringLiteral("fake-desktop"))) {}
    ~FakeDesktop() {
        withdraw();
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-desktop"));
    }
    Q_DISABLE_COPY_MOVE(FakeDesktop)

    FakeScreenSaver screenSaver;
    FakeMutterIdleMonitor mutter;

    bool offerScreenSaver() {
        return offer(kScreenSaver, QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver);
    }
    bool offerMutter() {
        return offer(kMutter, QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"), &mutter);
    }

private:
    bool offer(const QString& service, const QString& path, QObject* object) {
        if (!m_bus.registerObject(path, object, QDBusConnection::ExportAllSlots)) {
            return false;
        }
        m_paths << path;
        if (!m_bus.registerService(service)) {
            return false;
        }
        m_services << service;
        return true;
    }
    void withdraw() {
        for (const QString& service : std::as_const(m_services)) {
            m_bus.unregisterService(service);
        }
        for (const QString& path : std::as_const(m_paths)) {
            m_bus.unregisterObject(path);
        }
    }

    QDBusConnection m_bus;
    QStringList m_services;
    QStringList m_paths;
};

QString errorOf(QCoro::Task<void> task) {
    try {
        lumetra::test::await(std::move(task));
    } catch (const std::runtime_error& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// An X server without MIT-SCREEN-SAVER, for as long as this lives.
class XServerWithoutScreenSaver final {
public:
    XServerWithoutScreenSaver() {
        m_xvfb.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"),
                      QStringLiteral("-extension"), QStringLiteral("MIT-SCREEN-SAVER"),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (m_xvfb.waitForStarted(5000) && m_xvfb.waitForReadyRead(10000)) {
            m_display = u':' + QString::fromLatin1(m_xvfb.readLine().trimmed());
        }
    }
    ~XServerWithoutScreenSaver() {
        m_xvfb.terminate();
        m_xvfb.waitForFinished(5000);
    }
    Q_DISABLE_COPY_MOVE(XServerWithoutScreenSaver)

    QString display() const { return m_display; }

private:
    QProcess m_xvfb;
    QString m_display;
};

} // namespace

class DBusIdleTimeReadersTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || qEnvironmentVariableIsEmpty("DISPLAY")) {
            QSKIP("needs a session bus and an X server (scripts/with-test-session.sh)");
        }
        // On a real desktop these names are taken; the tests need a bus of their own.
        for (const QString& name : {kScreenSaver, kMutter}) {
            if (bus.interface()->isServiceRegistered(name)) {
                QSKIP("the session bus already has a desktop; run in scripts/with-test-session.sh");
            }
        }
    }

    void screenSaverReaderReadsTheService() {
        FakeDesktop desktop;
        QVERIFY(desktop.offerScreenSaver());
        desktop.screenSaver.idleMs = 4321;
        ScreenSaverIdleTimeReader reader;
        lumetra::test::await(reader.initialise());
        QCOMPARE(lumetra::test::await(reader.idleMilliseconds()), 4321);
        desktop.screenSaver.idleMs = 17;
        QCOMPARE(lumetra::test::await(reader.idleMilliseconds()), 17);
    }

    void mutterReaderReadsSixtyFourBits() {
        FakeDesktop desktop;
        QVERIFY(desktop.offerMutter());
        desktop.mutter.idleMs = 5'000'000'123ULL;
        MutterIdleTimeReader reader;
        lumetra::test::await(reader.initialise());
        QCOMPARE(lumetra::test::await(reader.idleMilliseconds()), 5'000'000'123LL);
    }

    void readerRaisesWhenTheServiceCannotAnswer() {
        FakeDesktop desktop;
        ScreenSaverIdleTimeReader reader;
        QCOMPARE(errorOf(reader.initialise()),
                 QStringLiteral("the session bus has no org.freedesktop.ScreenSaver"));
        QVERIFY(desktop.offerScreenSaver());
        desktop.screenSaver.refusing = true;
        QCOMPARE(errorOf(reader.initialise()),
                 QStringLiteral("org.freedesktop.ScreenSaver did not answer GetSessionIdleTime: "
                                "This method is not implemented"));
    }

    // The owner may go away while a call is out; the answer must land nowhere harmful.
    void readingOutlivesItsReader() {
        FakeDesktop desktop;
        QVERIFY(desktop.offerScreenSaver());
        desktop.screenSaver.idleMs = 900;
        auto reader = std::make_unique<ScreenSaverIdleTimeReader>();
        QCoro::Task<qint64> reading = reader->idleMilliseconds();
        reader.reset();
        QCOMPARE(lumetra::test::await(std::move(reading)), 900);
    }

    void systemReaderPicksTheFirstSourceThatAnswers_data() {
        QTest::addColumn<bool>("screenSaver");
        QTest::addColumn<bool>("screenSaverRefuses");
        QTest::addColumn<bool>("mutter");
        QTest::addColumn<QString>("source");
        QTest::addColumn<qint64>("reading");

        QTest::newRow("both") << true << false << true << kScreenSaver << qint64(1111);
        QTest::newRow("no screen saver") << false << false << true << kMutter << qint64(2222);
        QTest::newRow("screen saver without the method")
            << true << true << true << kMutter << qint64(2222);
        QTest::newRow("neither") << false << false << false
                                 << QStringLiteral("X11 MIT-SCREEN-SAVER") << qint64(-1);
    }
    void systemReaderPicksTheFirstSourceThatAnswers() {
        QFETCH(bool, screenSaver);
        QFETCH(bool, screenSaverRefuses);
        QFETCH(bool, mutter);
        QFETCH(QString, source);
        QFETCH(qint64, reading);

        FakeDesktop desktop;
        desktop.screenSaver.idleMs = 1111;
        desktop.screenSaver.refusing = screenSaverRefuses;
        desktop.mutter.idleMs = 2222;
        if (screenSaver) {
            QVERIFY(desktop.offerScreenSaver());
        }
        if (mutter) {
            QVERIFY(desktop.offerMutter());
        }
        lumetra::test::LogCapture log;
        std::unique_ptr<IdleTimeReader> reader = IdleTimeReader::create();
        lumetra::test::await(reader->initialise());
        auto* composite = dynamic_cast<CompositeIdleTimeReader*>(reader.get());
        QVERIFY(composite);
        QCOMPARE(composite->sourceName(), source);
        QVERIFY(log.contains(QStringLiteral("[Idle] Reading idle time from ") + source));
        const qint64 ms = lumetra::test::await(reader->idleMilliseconds());
        if (reading >= 0) {
            QCOMPARE(ms, reading);
        } else {
            QVERIFY(ms >= 0);
        }
    }

    void systemReaderRaisesWhenNothingAnswers_data() {
        QTest::addColumn<bool>("withXServer");
        QTest::addColumn<QString>("x11Reason");
        QTest::newRow("no X display")
            << false << QStringLiteral("there is no X display ($DISPLAY is not set)");
        QTest::newRow("X server without the extension")
            << true << QStringLiteral("the X server lacks MIT-SCREEN-SAVER");
    }
    void systemReaderRaisesWhenNothingAnswers() {
        QFETCH(bool, withXServer);
        QFETCH(QString, x11Reason);

        const QByteArray display = qgetenv("DISPLAY");
        std::optional<XServerWithoutScreenSaver> xserver;
        if (withXServer) {
            xserver.emplace();
            QVERIFY2(!xserver->display().isEmpty(), "Xvfb did not start");
            qputenv("DISPLAY", xserver->display().toLatin1());
        } else {
            qunsetenv("DISPLAY");
        }
        std::unique_ptr<IdleTimeReader> reader = IdleTimeReader::create();
        const QString error = errorOf(reader->initialise());
        qputenv("DISPLAY", display);
        QCOMPARE(error, QStringLiteral("no idle-time source: "
                                       "the session bus has no org.freedesktop.ScreenSaver; "
                                       "the session bus has no org.gnome.Mutter.IdleMonitor; ") +
                            x11Reason);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 lumetra::test::await(reader->idleMilliseconds()));
    }
};

QTEST_GUILESS_MAIN(DBusIdleTimeReadersTest)
#include "tst_DBusIdleTimeReaders.moc"
