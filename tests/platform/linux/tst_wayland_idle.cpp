// Idle time from a real compositor: a headless sway (tests/support/with-headless-sway.sh),
// which has no input devices, so the seat goes idle by itself and input comes only from the
// test, through sway's own seat commands.
#include "platform/CompositeIdleTimeReader.h"
#include "platform/linux/WaylandConnection.h"
#include "platform/linux/WaylandIdleTimeReader.h"
#include "support/LogCapture.h"
#include "support/TestCoro.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>

using namespace lumetra;
using test::await;
using Protocol = WaylandIdleTimeReader::Protocol;

namespace {

// Short, so the seat is idle within a test; the agent waits seconds.
constexpr qint64 kNotifyAfterMs = 300;

bool moveThePointer() {
    return QProcess::execute(QStringLiteral("swaymsg"),
                             {QStringLiteral("seat seat0 cursor move 3 2")}) == 0;
}

std::function<std::unique_ptr<WaylandConnection>()> connectHiding(QList<QByteArray> hidden) {
    return [hidden] { return WaylandConnection::open({.hidden = hidden}); };
}

// The protocol this compositor offers, the standard one first as the agent asks.
std::optional<Protocol> offered() {
    const auto connection = WaylandConnection::open();
    for (const Protocol p : {Protocol::extIdleNotify, Protocol::kdeIdle}) {
        if (connection->has(WaylandIdleTimeReader::globalOf(p))) {
            return p;
        }
    }
    return std::nullopt;
}

} // namespace

class WaylandIdleTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"),
                 "needs a compositor: run through tests/support/with-headless-sway.sh");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        m_protocol = offered();
        QVERIFY2(m_protocol, "the compositor offers no idle protocol");
    }

    void idleGrowsWithoutInputAndEndsWithIt() {
        WaylandIdleTimeReader reader(*m_protocol, connectHiding({}), kNotifyAfterMs);
        await(reader.initialise());
        QTRY_VERIFY(await(reader.idleMilliseconds()) >= kNotifyAfterMs);
        const qint64 first = await(reader.idleMilliseconds());
        QTRY_VERIFY(await(reader.idleMilliseconds()) >= first + 100);

        QVERIFY(moveThePointer());
        QTRY_COMPARE(await(reader.idleMilliseconds()), qint64(0));
        // Idle again once the input is older than the notice's time.
        QTRY_VERIFY(await(reader.idleMilliseconds()) >= kNotifyAfterMs);
    }

    // What the agent builds on this session: the compositor's protocol before the desktop
    // services and X11, in one log line.
    void theSessionsReaderAsksTheCompositorFirst() {
        std::unique_ptr<IdleTimeReader> created = IdleTimeReader::create();
        auto* composite = dynamic_cast<CompositeIdleTimeReader*>(created.get());
        QVERIFY(composite != nullptr);
        test::LogCapture log;
        await(composite->initialise());
        const QString expected = QStringLiteral("the compositor's ") +
                                 QLatin1StringView(WaylandIdleTimeReader::globalOf(*m_protocol));
        QCOMPARE(composite->sourceName(), expected);
        QCOMPARE(log.lines(),
                 QStringList{QStringLiteral("[Idle] Reading idle time from ") + expected});
        QVERIFY(await(composite->idleMilliseconds()) >= 0);
    }

    void aProtocolNotOfferedIsRefusedWithItsName_data() {
        QTest::addColumn<Protocol>("protocol");
        QTest::newRow("ext-idle-notify") << Protocol::extIdleNotify;
        QTest::newRow("KDE idle") << Protocol::kdeIdle;
    }
    void aProtocolNotOfferedIsRefusedWithItsName() {
        QFETCH(Protocol, protocol);
        const QByteArray global(WaylandIdleTimeReader::globalOf(protocol));
        WaylandIdleTimeReader reader(protocol, connectHiding({global}), kNotifyAfterMs);
        try {
            await(reader.initialise());
            QFAIL("initialised without the protocol");
        } catch (const std::exception& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("the compositor does not offer ") + QString::fromUtf8(global));
        }
        QVERIFY_THROWS_EXCEPTION(std::exception, await(reader.idleMilliseconds()));
    }

private:
    std::optional<Protocol> m_protocol;
};

QTEST_MAIN(WaylandIdleTest)
#include "tst_wayland_idle.moc"
