// The frameless window's own edges: where they lie, and a drag on a corner under a real window
// manager (openbox on the X server of scripts/with-test-session.sh, the pointer moved with
// xdotool), which resizes the window as the native frame would.
#include "app/RootWindow.h"
#include "app/WindowResizeHandle.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <cstdlib>
#include <xcb/xcb.h>

using lumetra::RootWindow;
using lumetra::WindowResizeHandle;

namespace {

// Whether a window manager has announced itself on the root window.
bool windowManagerReady() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    bool ready = false;
    if (atom != nullptr) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        ready = reply != nullptr && xcb_get_property_value_length(reply) == 4;
        std::free(reply);
    }
    std::free(atom);
    xcb_disconnect(c);
    return ready;
}

// Whether the window manager took the window in: it announces the frame it gave it.
bool managed(const QWidget& widget) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const char name[] = "_NET_FRAME_EXTENTS";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    bool framed = false;
    if (atom != nullptr) {
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(c,
                                   xcb_get_property(c, 0, xcb_window_t(widget.winId()), atom->atom,
                                                    XCB_ATOM_CARDINAL, 0, 4),
                                   nullptr);
        framed = reply != nullptr && xcb_get_property_value_length(reply) == 16;
        std::free(reply);
    }
    std::free(atom);
    xcb_disconnect(c);
    return framed;
}

bool xdotool(const QStringList& args) {
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// Counts presses that reach a widget.
class PressCounter final : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        presses += event->type() == QEvent::MouseButtonPress ? 1 : 0;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class WindowResizeTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        QVERIFY2(m_windowManager.waitForStarted(), "needs openbox (scripts/install-deps.sh)");
        QTRY_VERIFY_WITH_TIMEOUT(windowManagerReady(), 10'000);
    }
    void cleanupTestCase() {
        m_shown.reset();
        m_windowManager.terminate();
        QVERIFY(m_windowManager.waitForFinished());
    }

    void eachEdgeAndCornerHasItsHandle_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("edges");
        QTest::newRow("left") << QPoint(0, 335) << int(Qt::LeftEdge);
        QTest::newRow("right") << QPoint(1023, 335) << int(Qt::RightEdge);
        QTest::newRow("top") << QPoint(512, 1) << int(Qt::TopEdge);
        QTest::newRow("bottom") << QPoint(512, 669) << int(Qt::BottomEdge);
        QTest::newRow("top left") << QPoint(1, 1) << int(Qt::TopEdge | Qt::LeftEdge);
        QTest::newRow("top left, along the top")
            << QPoint(12, 2) << int(Qt::TopEdge | Qt::LeftEdge);
        QTest::newRow("bottom right") << QPoint(1022, 668) << int(Qt::BottomEdge | Qt::RightEdge);
        QTest::newRow("top right") << QPoint(1023, 0) << int(Qt::TopEdge | Qt::RightEdge);
        QTest::newRow("bottom left") << QPoint(0, 669) << int(Qt::BottomEdge | Qt::LeftEdge);
        QTest::newRow("inside a corner's square: the content") << QPoint(10, 10) << 0;
        QTest::newRow("just inside an edge: the content") << QPoint(6, 335) << 0;
    }
    void eachEdgeAndCornerHasItsHandle() {
        QFETCH(QPoint, point);
        QFETCH(int, edges);
        // One window for the whole test: the handles are laid out as it is shown.
        if (!m_shown) {
            m_shown = std::make_unique<RootWindow>();
            m_shown->applyWindowOptions();
            m_shown->show();
        }
        QCOMPARE(m_shown->size(), QSize(1024, 670));
        auto* handle = qobject_cast<WindowResizeHandle*>(m_shown->childAt(point));
        QCOMPARE(handle ? int(handle->edges()) : 0, edges);
    }

    void draggingACornerResizesTheWindow() {
        QVERIFY(m_shown);
        RootWindow& window = *m_shown;
        // A window mapped while openbox is still settling in is sometimes never taken in;
        // mapped again, it is.
        for (int map = 0; map < 3 && !managed(window); ++map) {
            if (!QTest::qWaitFor([&window] { return managed(window); }, 3000)) {
                window.hide();
                QCoreApplication::processEvents();
                window.show();
            }
        }
        QVERIFY(managed(window));
        const QSize before = window.size();
        WindowResizeHandle* corner = nullptr;
        for (auto* handle : window.findChildren<WindowResizeHandle*>()) {
            if (handle->edges() == (Qt::BottomEdge | Qt::RightEdge)) {
                corner = handle;
            }
        }
        QVERIFY(corner);
        PressCounter counter;
        corner->installEventFilter(&counter);

        // The window manager takes the pointer over once the request reaches it; until then
        // moves go to the window, and one that comes too early lets the press pass. A person
        // would press again: so does the test, three times at most.
        const auto grown = [&] {
            return window.width() > before.width() + 40 && window.height() > before.height() + 30;
        };
        for (int attempt = 1; attempt <= 3 && !grown(); ++attempt) {
            const QPoint grab = window.mapToGlobal(QPoint(window.width() - 2, window.height() - 2));
            const int pressed = counter.presses;
            QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(grab.x()),
                             QString::number(grab.y()), QStringLiteral("mousedown"),
                             QStringLiteral("1")}));
            QTRY_COMPARE(counter.presses, pressed + 1);
            const QPoint target = grab + QPoint(80, 60);
            for (int move = 0; move < 50 && !grown(); ++move) {
                xdotool({QStringLiteral("mousemove"), QString::number(target.x() - move % 2),
                         QString::number(target.y())});
                QCoreApplication::processEvents();
            }
            QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
            // The last configure may still be on its way.
            static_cast<void>(QTest::qWaitFor(grown, 500));
        }
        QVERIFY(grown());
        QVERIFY(window.width() <= before.width() + 80 && window.height() <= before.height() + 60);
    }

private:
    QProcess m_windowManager;
    std::unique_ptr<RootWindow> m_shown;
};

QTEST_MAIN(WindowResizeTest)
#include "tst_window_resize.moc"
