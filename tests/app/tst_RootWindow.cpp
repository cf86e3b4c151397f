#include "app/RootWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

using lumetra::RootWindow;

class RootWindowTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensRestoredAtItsOwnSize_data() {
        QTest::addColumn<Qt::WindowState>("lastState");
        QTest::newRow("normal") << Qt::WindowNoState;
        QTest::newRow("maximised") << Qt::WindowMaximized;
        QTest::newRow("minimised") << Qt::WindowMinimized;
        QTest::newRow("full screen") << Qt::WindowFullScreen;
    }
    void opensRestoredAtItsOwnSize() {
        QFETCH(Qt::WindowState, lastState);
        RootWindow window;
        window.setWindowState(lastState);

        window.applyWindowOptions();
        window.showWhenReady();
        QVERIFY(!window.isVisible()); // shown from the loop, not inside start-up
        QTRY_VERIFY(window.isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const Qt::WindowStates notRestored =
            Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen;
        QCOMPARE(window.windowState() & notRestored, Qt::WindowStates());
        QCOMPARE(window.size(), QSize(1024, 670));
        QCOMPARE(window.geometry().center(),
                 QGuiApplication::primaryScreen()->availableGeometry().center());
        QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(!window.windowFlags().testFlag(Qt::Tool));
        QCOMPARE(window.windowTitle(), QStringLiteral("Lumetra Time Tracking Agent"));
        QTRY_VERIFY(window.isActiveWindow());

        window.resize(300, 200);
        QCOMPARE(window.size(), QSize(800, 580));
    }

    void comesToTheFront_data() {
        QTest::addColumn<bool>("minimise");
        QTest::newRow("hidden") << false;
        QTest::newRow("minimised") << true;
    }
    void comesToTheFront() {
        QFETCH(bool, minimise);
        RootWindow window;
        window.applyWindowOptions();
        window.showWhenReady();
        QTRY_VERIFY(window.isActiveWindow());
        if (minimise) {
            window.showMinimized();
            QTRY_VERIFY(window.isMinimized());
        } else {
            window.hide();
        }
        // Someone else's window has the focus meanwhile.
        QWidget other;
        other.show();
        other.activateWindow();
        QTRY_VERIFY(other.isActiveWindow());

        window.bringToFront();
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
        QTRY_VERIFY(window.isActiveWindow());
        QCOMPARE(window.size(), QSize(1024, 670));
    }
};

QTEST_MAIN(RootWindowTest)
#include "tst_RootWindow.moc"
