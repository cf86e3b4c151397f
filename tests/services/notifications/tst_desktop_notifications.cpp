// The idle notifications reach the session bus's notification server with their texts, and a
// desktop without such a server changes nothing for the caller.
#include "platform/linux/FreedesktopNotifier.h"
#include "services/notifications/DesktopNotificationService.h"
#include "support/LogCapture.h"
#include "support/TestCoro.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QImage>
#include <QTest>
#include <QVariantMap>

using namespace lumetra;
using lumetra::test::LogCapture;

namespace {

// Stands in for the desktop's notification server on the test session's private bus.
class FakeNotificationServer final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList received;
    QList<QVariantMap> receivedHints;

public Q_SLOTS:
    QString GetServerInformation(QString& vendor, QString& version, QString& protocolVersion) {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        protocolVersion = QStringLiteral("1.2");
        return QStringLiteral("fake");
    }
    uint Notify(const QString& app, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int timeout) {
        Q_UNUSED(replacesId)
        Q_UNUSED(icon)
        Q_UNUSED(actions)
        receivedHints << hints;
        received << QStringList{app, summary, body, QString::number(timeout)}.join(u'|');
        return static_cast<uint>(received.size());
    }
};

} // namespace

class DesktopNotificationsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void idleNotificationsCarryTheirTexts();
    void missingServerIsHarmless();
    void initSaysOnceWhenThereIsNoServer();
};

void DesktopNotificationsTest::idleNotificationsCarryTheirTexts() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QSKIP("needs a session bus (run inside scripts/with-test-session.sh)");
    }
    FakeNotificationServer server;
    QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                               QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));

    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::blue);
    DesktopNotificationService notifications(std::make_unique<FreedesktopNotifier>(bus, icon));
    notifications.showIdleWarning();
    notifications.showIdleSessionStarted();
    notifications.showWorkResumed();
    QTRY_COMPARE(server.received.size(), 3);
    const QString app = QStringLiteral("Lumetra Time Tracking Agent");
    QCOMPARE(server.received,
             (QStringList{
                 app + QStringLiteral("|Lumetra - Idle Detected|You appear idle. Session will "
                                      "pause in 60s unless you resume activity.|-1"),
                 app + QStringLiteral("|Lumetra - Idle Session Started|Tracking paused while you "
                                      "are away.|-1"),
                 app + QStringLiteral("|Lumetra - Work Resumed|Welcome back! Tracking has "
                                      "resumed.|-1")}));

    // Each carries the agent's icon as its image: 32 x 32, four bytes a pixel.
    for (const QVariantMap& hint : server.receivedHints) {
        const auto image = hint.value(QStringLiteral("image-data")).value<QDBusArgument>();
        int width = 0;
        int height = 0;
        int stride = 0;
        bool alpha = false;
        int bits = 0;
        int channels = 0;
        QByteArray bytes;
        image.beginStructure();
        image >> width >> height >> stride >> alpha >> bits >> channels >> bytes;
        image.endStructure();
        QCOMPARE(width, 32);
        QCOMPARE(height, 32);
        QCOMPARE(channels, 4);
        QCOMPARE(bytes.size(), qsizetype(32 * 32 * 4));
    }

    // With a server there, init says nothing.
    LogCapture log;
    test::await(FreedesktopNotifier::init(bus));
    QCOMPARE(log.lines().filter(QStringLiteral("[Notifications]")), QStringList());

    bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
}

void DesktopNotificationsTest::initSaysOnceWhenThereIsNoServer() {
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs the test session's bus");
    LogCapture log;
    test::await(FreedesktopNotifier::init(QDBusConnection::sessionBus()));
    const QStringList lines = log.lines().filter(QStringLiteral("[Notifications]"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.front().startsWith(
                 QStringLiteral("[Notifications] No notification service on this desktop (")) &&
                 lines.front().endsWith(QStringLiteral("): idle notices are not shown")),
             qPrintable(lines.front()));
}

void DesktopNotificationsTest::missingServerIsHarmless() {
    // Neither a bus without the service nor no bus at all may raise or block.
    FreedesktopNotifier onBus(QDBusConnection::sessionBus());
    onBus.show(QStringLiteral("title"), QStringLiteral("body"));
    FreedesktopNotifier nowhere(QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nowhere")));
    nowhere.show(QStringLiteral("title"), QStringLiteral("body"));
    QVERIFY(!QDBusConnection(QStringLiteral("nowhere")).isConnected());
}

QTEST_GUILESS_MAIN(DesktopNotificationsTest)
#include "tst_desktop_notifications.moc"
