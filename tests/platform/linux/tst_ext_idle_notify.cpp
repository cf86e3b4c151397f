// The standard idle protocol (ext-idle-notify-v1), which Debian's sway predates, against a
// compositor of the test's own that speaks it (FakeIdleCompositor), on the runtime folder of
// scripts/with-test-session.sh. Time is the test's: the reading is exact.
#include "FakeIdleCompositor.h"
#include "platform/linux/WaylandConnection.h"
#include "platform/linux/WaylandIdleTimeReader.h"
#include "support/TestCoro.h"

#include <QTest>

using namespace lumetra;
using test::await;

class ExtIdleNotifyTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"),
                 "needs a runtime folder: run inside scripts/with-test-session.sh");
    }

    void idleIsTheNoticesTimePlusWhatFollowed() {
        test::FakeIdleCompositor compositor;
        QVERIFY(!compositor.socketName().isEmpty());
        qputenv("WAYLAND_DISPLAY", compositor.socketName());
        qint64 now = 50'000;
        WaylandIdleTimeReader reader(
            WaylandIdleTimeReader::Protocol::extIdleNotify,
            [] { return WaylandConnection::open(); }, 4000, [&now] { return now; });
        await(reader.initialise());
        QCOMPARE(compositor.notifications(), 1);
        QCOMPARE(compositor.lastTimeoutMs(), quint32(4000));
        QCOMPARE(await(reader.idleMilliseconds()), qint64(0));

        compositor.seatIdle();
        QTRY_COMPARE(await(reader.idleMilliseconds()), qint64(4000));
        now += 2500;
        QCOMPARE(await(reader.idleMilliseconds()), qint64(6500));

        compositor.seatInput();
        QTRY_COMPARE(await(reader.idleMilliseconds()), qint64(0));
        now += 60'000;
        QCOMPARE(await(reader.idleMilliseconds()), qint64(0));
        qunsetenv("WAYLAND_DISPLAY");
    }

    void aCompositorThatGoesAwayIsAnError() {
        auto compositor = std::make_unique<test::FakeIdleCompositor>();
        qputenv("WAYLAND_DISPLAY", compositor->socketName());
        WaylandIdleTimeReader reader(WaylandIdleTimeReader::Protocol::extIdleNotify,
                                     [] { return WaylandConnection::open(); });
        await(reader.initialise());
        compositor.reset();
        QTRY_VERIFY([&] {
            try {
                await(reader.idleMilliseconds());
                return false;
            } catch (const std::exception&) {
                return true;
            }
        }());
        qunsetenv("WAYLAND_DISPLAY");
    }
};

QTEST_GUILESS_MAIN(ExtIdleNotifyTest)
#include "tst_ext_idle_notify.moc"
