// The tray icon as desktops see it: a StatusNotifierItem with its menu on the session bus where a
// watcher runs, an XEmbed icon docked in a classic notification area otherwise, and one log
// line where there is neither.
#include "core/VirtualClock.h"
#include "services/shutdown/ShutdownService.h"
#include "services/tray/TrayService.h"
#include "support/BusThread.h"
#include "support/FakeStatusNotifierWatcher.h"
#include "support/LogCapture.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QMenu>
#include <QMutex>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

using namespace lumetra;
using lumetra::test::LogCapture;

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");

struct MenuEntry {
    int id = 0;
    QString label;
    QString type;
    bool enabled = true;
};

// One level of a dbusmenu layout: (ia{sv}av).
QList<MenuEntry> readChildren(const QDBusArgument& layout) {
    QList<MenuEntry> entries;
    int id = 0;
    QVariantMap properties;
    layout.beginStructure();
    layout >> id >> properties;
    layout.beginArray();
    while (!layout.atEnd()) {
        QDBusVariant child;
        layout >> child;
        const QDBusArgument inner = child.variant().value<QDBusArgument>();
        int childId = 0;
        QVariantMap childProps;
        inner.beginStructure();
        inner >> childId >> childProps;
        inner.beginArray();
        while (!inner.atEnd()) {
            QDBusVariant skipped;
            inner >> skipped;
        }
        inner.endArray();
        inner.endStructure();
        entries << MenuEntry{childId, childProps.value(QStringLiteral("label")).toString(),
                             childProps.value(QStringLiteral("type")).toString(),
                             childProps.value(QStringLiteral("enabled"), true).toBool()};
    }
    layout.endArray();
    layout.endStructure();
    return entries;
}

struct Agent {
    VirtualClock clock{1'700'000'000'000};
    ShutdownService shutdown{clock};
    QWidget window;
    int shows = 0;
    int exits = 0;
    TrayService tray{shutdown, [this] {
                         ++shows;
                         window.show();
                         window.raise();
                         window.activateWindow();
                     }};

    Agent() {
        window.setObjectName(QStringLiteral("rootWindow"));
        shutdown.setExitSteps({{}, {}, [this](int) { ++exits; }});
    }
};

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

} // namespace

class TrayServiceTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void statusNotifierItem();
    void xembedIconDocks();
    void noNotificationArea();
    void iconFallsBackToDrawnOne();
};

void TrayServiceTest::statusNotifierItem() {
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs the test session's bus");
    test::BusThread bus;
    test::FakeStatusNotifierWatcher* watcher = bus.start<test::FakeStatusNotifierWatcher>(
        kWatcher, QString::fromLatin1(test::FakeStatusNotifierWatcher::kPath));
    QVERIFY(bus.registered());

    Agent agent;
    agent.tray.init();
    QVERIFY(agent.tray.isAvailable());
    QCOMPARE(agent.tray.icon()->toolTip(), QStringLiteral("Lumetra Time Tracking Agent"));
    QTRY_COMPARE(watcher->items().size(), 1);
    const QString item = watcher->items().front();

    QDBusConnection probe = bus.connection();
    // The menu the desktop draws: the item names it, dbusmenu lays it out.
    QDBusMessage getMenu = QDBusMessage::createMethodCall(
        item, QStringLiteral("/StatusNotifierItem"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    getMenu << kItemInterface << QStringLiteral("Menu");
    QDBusPendingCall menuCall = probe.asyncCall(getMenu);
    QTRY_VERIFY(menuCall.isFinished());
    QVERIFY2(!menuCall.isError(), qPrintable(menuCall.error().message()));
    const QString menuPath = qvariant_cast<QDBusVariant>(menuCall.reply().arguments().at(0))
                                 .variant()
                                 .value<QDBusObjectPath>()
                                 .path();
    QVERIFY(!menuPath.isEmpty());

    QDBusMessage getLayout =
        QDBusMessage::createMethodCall(item, menuPath, kMenuInterface, QStringLiteral("GetLayout"));
    getLayout << 0 << -1 << QStringList();
    QDBusPendingCall layoutCall = probe.asyncCall(getLayout);
    QTRY_VERIFY(layoutCall.isFinished());
    QVERIFY2(!layoutCall.isError(), qPrintable(layoutCall.error().message()));
    const QList<MenuEntry> entries =
        readChildren(layoutCall.reply().arguments().at(1).value<QDBusArgument>());
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.at(0).label, QStringLiteral("Show Lumetra Time Tracking Agent"));
    QCOMPARE(entries.at(1).type, QStringLiteral("separator"));
    QVERIFY(!agent.tray.menu()->actions().at(1)->isEnabled());
    QCOMPARE(entries.at(2).label, QStringLiteral("Exit"));

    // A left click on the hidden agent's icon brings the window up.
    QVERIFY(!agent.window.isVisible());
    QDBusMessage activate = QDBusMessage::createMethodCall(
        item, QStringLiteral("/StatusNotifierItem"), kItemInterface, QStringLiteral("Activate"));
    activate << 0 << 0;
    probe.asyncCall(activate);
    QTRY_COMPARE(agent.shows, 1);
    QVERIFY(agent.window.isVisible());

    // "Show" does the same; "Exit" twice starts one shutdown.
    const auto click = [&](int id) {
        QDBusMessage event =
            QDBusMessage::createMethodCall(item, menuPath, kMenuInterface, QStringLiteral("Event"));
        event << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0U;
        probe.asyncCall(event);
    };
    agent.window.hide();
    click(entries.at(0).id);
    QTRY_COMPARE(agent.shows, 2);
    QVERIFY(agent.window.isVisible());

    LogCapture log;
    click(entries.at(2).id);
    click(entries.at(2).id);
    const QString started = QStringLiteral("[Shutdown] ── Graceful shutdown initiated ──");
    QTRY_COMPARE(log.count(started), 1);
    QTest::qWait(100);
    agent.clock.advance(1000);
    QCOMPARE(log.count(started), 1);
    QCOMPARE(agent.exits, 1);
}

void TrayServiceTest::xembedIconDocks() {
    // Run with QT_QPA_PLATFORM=xcb and no watcher on the bus: the classic tray protocol.
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    QVERIFY2(x11 != nullptr, "needs Qt on xcb");
    xcb_connection_t* c = x11->connection();
    QProcess trayer;
    trayer.start(QStringLiteral("trayer"),
                 {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--widthtype"),
                  QStringLiteral("pixel"), QStringLiteral("--width"), QStringLiteral("200")});
    QVERIFY2(trayer.waitForStarted(), "needs trayer (scripts/install-deps.sh)");
    const xcb_atom_t selection = atom(c, "_NET_SYSTEM_TRAY_S0");
    xcb_window_t host = XCB_NONE;
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 xcb_get_selection_owner_reply_t* owner =
                                     xcb_get_selection_owner_reply(
                                         c, xcb_get_selection_owner(c, selection), nullptr);
                                 host = owner ? owner->owner : xcb_window_t(XCB_NONE);
                                 std::free(owner);
                                 return host != XCB_NONE;
                             }()),
                             10'000);

    Agent agent;
    agent.tray.init();
    QVERIFY(agent.tray.isAvailable());
    // Docked: the notification area took the icon's window in, off the root window.
    QWidget* iconWindow = nullptr;
    QTRY_VERIFY([&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QStringLiteral("QSystemTrayIconSys") && w->isVisible()) {
                iconWindow = w;
            }
        }
        return iconWindow != nullptr;
    }());
    const auto parentOf = [c](xcb_window_t window) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        const bool onRoot = tree == nullptr || tree->parent == tree->root;
        const xcb_window_t parent = tree ? tree->parent : xcb_window_t(XCB_NONE);
        std::free(tree);
        return onRoot ? xcb_window_t(XCB_NONE) : parent;
    };
    const auto iconWindowId = static_cast<xcb_window_t>(iconWindow->winId());
    QTRY_VERIFY_WITH_TIMEOUT(parentOf(iconWindowId) != XCB_NONE, 10'000);
    trayer.terminate();
    QVERIFY(trayer.waitForFinished());
}

void TrayServiceTest::noNotificationArea() {
    // Run with no watcher on the bus and no XEmbed host on the display.
    LogCapture log;
    Agent agent;
    agent.tray.init();
    QVERIFY(!agent.tray.isAvailable());
    QCOMPARE(log.count(QStringLiteral("[Tray] No notification area on this desktop: the window "
                                      "minimises instead of hiding")),
             1);
    // The menu is there all the same, in its order.
    const QList<QAction*> actions = agent.tray.menu()->actions();
    QCOMPARE(actions.size(), 3);
    QCOMPARE(actions.at(0)->objectName(), QStringLiteral("show"));
    QVERIFY(actions.at(1)->isSeparator());
    QVERIFY(!actions.at(1)->isEnabled());
    QCOMPARE(actions.at(2)->objectName(), QStringLiteral("exit"));
}

void TrayServiceTest::iconFallsBackToDrawnOne() {
    const QIcon icon = TrayService::trayIcon();
    QVERIFY(!icon.isNull());
    QVERIFY(!icon.pixmap(22, 22).isNull());
}

QTEST_MAIN(TrayServiceTest)
#include "tst_tray_service.moc"
