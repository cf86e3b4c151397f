// The taskbar reminder under a real window manager: the agent's visible window is marked as
// wanting attention and unmarked again; a hidden window is never marked.
#include "platform/linux/X11TaskbarFlasher.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

using lumetra::X11TaskbarFlasher;

namespace {

xcb_connection_t* connection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection(),
        xcb_intern_atom(connection(), 0, static_cast<quint16>(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// The atoms the window manager keeps in the window's _NET_WM_STATE.
QList<xcb_atom_t> wmState(const QWidget& widget) {
    QList<xcb_atom_t> atoms;
    const auto window = static_cast<xcb_window_t>(widget.winId());
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection(),
        xcb_get_property(connection(), 0, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
        nullptr);
    if (reply != nullptr) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
        for (int i = 0; i < count; ++i) {
            atoms << values[i];
        }
        std::free(reply);
    }
    return atoms;
}

bool demandsAttention(const QWidget& widget) {
    return wmState(widget).contains(atom("_NET_WM_STATE_DEMANDS_ATTENTION"));
}

bool managed(const QWidget& widget) {
    // The window manager announces its frame on every window it took in.
    const auto window = static_cast<xcb_window_t>(widget.winId());
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection(),
                               xcb_get_property(connection(), 0, window, atom("_NET_FRAME_EXTENTS"),
                                                XCB_ATOM_CARDINAL, 0, 4),
                               nullptr);
    const bool framed = reply != nullptr && xcb_get_property_value_length(reply) == 16;
    std::free(reply);
    return framed;
}

} // namespace

class X11TaskbarFlasherTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(X11TaskbarFlasher::isSupported(), "needs Qt on xcb (QT_QPA_PLATFORM=xcb)");
        m_windowManager.start(QStringLiteral("openbox"), {});
        QVERIFY2(m_windowManager.waitForStarted(), "needs openbox (scripts/install-deps.sh)");
    }
    void cleanupTestCase() {
        m_windowManager.terminate();
        QVERIFY(m_windowManager.waitForFinished());
    }

    void marksAndUnmarksTheVisibleWindow() {
        QWidget agentWindow;
        agentWindow.setWindowTitle(QStringLiteral("agent"));
        agentWindow.resize(300, 200);
        agentWindow.show();
        QTRY_VERIFY_WITH_TIMEOUT(managed(agentWindow), 10'000);
        // Another window in front, so the agent's is in the background where a mark shows.
        QWidget other;
        other.setWindowTitle(QStringLiteral("other"));
        other.resize(300, 200);
        other.show();
        QTRY_VERIFY_WITH_TIMEOUT(managed(other), 10'000);
        other.activateWindow();
        QTRY_VERIFY(other.isActiveWindow());

        X11TaskbarFlasher flasher;
        flasher.flash(true);
        QTRY_VERIFY(demandsAttention(agentWindow));
        QVERIFY(!demandsAttention(other));
        // Never raised: the other window keeps the focus.
        QTest::qWait(200);
        QVERIFY(other.isActiveWindow());

        flasher.flash(false);
        QTRY_VERIFY(!demandsAttention(agentWindow));
    }

    void hiddenWindowIsLeftAlone() {
        QWidget agentWindow;
        agentWindow.resize(300, 200);
        agentWindow.show();
        QTRY_VERIFY_WITH_TIMEOUT(managed(agentWindow), 10'000);
        agentWindow.hide();
        QTRY_VERIFY(!agentWindow.isVisible());
        const QList<xcb_atom_t> before = wmState(agentWindow);

        X11TaskbarFlasher flasher;
        flasher.flash(true);
        QTest::qWait(300);
        QCOMPARE(wmState(agentWindow), before);
        QVERIFY(!demandsAttention(agentWindow));
    }

private:
    QProcess m_windowManager;
};

QTEST_MAIN(X11TaskbarFlasherTest)
#include "tst_X11TaskbarFlasher.moc"
