// The idle notifications reach the session bus's notification server with their texts, and a
// desktop without such a server changes nothing for the caller.
#include "services/notifications/linux/FreedesktopNotificationService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>
#include <QVariantMap>

using namespace lumetra;

namespace {

// Stands in for the desktop's notification server on the test session's private bus.
class FakeNotificationServer final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList received;

public Q_SLOTS:
    uint Notify(const QString& app, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int timeout) {
        Q_UNUSED(replacesId)
        Q_UNUSED(icon)
        Q_UNUSED(actions)
        Q_UNUSED(hints)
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

    FreedesktopNotificationService notifications(bus);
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

    bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
}

void DesktopNotificationsTest::missingServerIsHarmless() {
    // Neither a bus without the service nor no bus at all may raise or block.
    FreedesktopNotificationService onBus(QDBusConnection::sessionBus());
    onBus.showIdleWarning();
    FreedesktopNotificationService nowhere(QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nowhere")));
    nowhere.showWorkResumed();
    QVERIFY(!QDBusConnection(QStringLiteral("nowhere")).isConnected());
}

QTEST_GUILESS_MAIN(DesktopNotificationsTest)
#include "tst_desktop_notifications.moc"
