// The home screen around a controller on fakes: the frame, the side menu, clock-out,
// the keyboard, and what happens while the window is away.
#include "HomeFixture.h"
#include "RecordingDialogHost.h"
#include "core/config/AppConfig.h"
#include "core/utils/Detached.h"
#include "features/home/HomeControllerHandle.h"
#include "features/home/HomeScreen.h"
#include "features/home/widgets/ActionButton.h"
#include "features/home/widgets/ClockOutDialog.h"
#include "features/home/widgets/DeviceCodeItem.h"
#include "features/home/widgets/IconButton.h"
#include "features/home/widgets/LeftPanel.h"
#include "features/home/widgets/MenuItem.h"
#include "features/home/widgets/NoticeBanner.h"
#include "features/home/widgets/PillButton.h"
#include "features/home/widgets/RightPanel.h"
#include "features/home/widgets/SessionTimerWidget.h"
#include "features/home/widgets/SideMenu.h"
#include "features/home/widgets/StatCard.h"
#include "features/home/widgets/StatsRow.h"
#include "features/home/widgets/TaskListWidget.h"
#include "features/home/widgets/TitleBar.h"
#include "features/home/widgets/TitleBarButton.h"
#include "support/TestCoro.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

using namespace lumetra;
using namespace Qt::StringLiterals;
using namespace lumetra::test;

Q_DECLARE_METATYPE(lumetra::HomeIdentity)

namespace {

// A device id that takes a second of the injected clock to arrive.
QCoro::Task<QString> slowDeviceId(Clock& clock, QObject* context) {
    co_await clock.sleep(1'000, context);
    co_return QStringLiteral("d3v1c3");
}

QCoro::Task<QString> readyDeviceId() {
    co_return QStringLiteral("d3v1c3");
}

} // namespace

class TestHomeScreen final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void titleBarButtons_data();
    void titleBarButtons();
    void exitInTheMenuOnlyWithoutATray_data();
    void exitInTheMenuOnlyWithoutATray();
    void titleBarDragMovesTheWindow();
    void sideMenuContents_data();
    void sideMenuContents();
    void sideMenuLinksAndUpdates();
    void sideMenuClosesOnlyOutsideItsPanel_data();
    void sideMenuClosesOnlyOutsideItsPanel();
    void deviceCodeCopy();
    void clockOut_data();
    void clockOut();
    void signInExpiredEndsLikeClockOut_data();
    void signInExpiredEndsLikeClockOut();
    void signInNoticeUnderTheTitleBar_data();
    void signInNoticeUnderTheTitleBar();
    void awayWindowIsNotRebuilt_data();
    void awayWindowIsNotRebuilt();
    void tabFollowsReadingOrder();
    void keyboardActs();

private:
    HomeScreen* makeScreen();
    // Session records not closed in the store.
    int openRecordCount() const;

    std::unique_ptr<HomeFixture> m_fixture;
    std::shared_ptr<HomeController> m_controller;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<RecordingDialogHost> m_dialogs;
    HomeScreen* m_screen = nullptr;
    HomeIdentity m_identity;
    bool m_hasTray = true;
    QList<QUrl> m_opened;
    QStringList m_calls;
    bool m_menuOpenAtUpdateCheck = true;
    bool m_slowDeviceId = false;
    std::optional<QString> m_signInNotice;
};

void TestHomeScreen::init() {
    m_fixture = std::make_unique<HomeFixture>();
    m_controller = m_fixture->startController();
    m_controller->selectProject(m_controller->state().projects.first());
    m_identity = HomeIdentity{.hasUser = true,
                              .fullName = QStringLiteral("Dana Demo"),
                              .email = QStringLiteral("dana@example.test"),
                              .companyName = QStringLiteral("Example Works"),
                              .employeeId = QStringLiteral("1001")};
    m_hasTray = true;
    m_opened.clear();
    m_calls.clear();
    m_slowDeviceId = false;
    m_signInNotice.reset();
}

void TestHomeScreen::cleanup() {
    m_dialogs.reset();
    m_window.reset();
    m_screen = nullptr;
    // The handle went with the screen; let the controller finish what it started.
    m_fixture->clock.advance(0);
    m_controller.reset();
    m_fixture.reset();
}

HomeScreen* TestHomeScreen::makeScreen() {
    m_window = std::make_unique<QWidget>();
    m_window->resize(1024, 670);
    m_dialogs = std::make_unique<RecordingDialogHost>(m_window.get());
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_screen =
        new HomeScreen({
                           .controller = std::make_shared<HomeControllerHandle>(m_controller),
                           .clock = m_fixture->clock,
                           .dialogs = *m_dialogs,
                           .identity = [this] { return m_identity; },
                           .deviceId = [this]() -> QCoro::Task<QString> {
                               if (m_slowDeviceId) {
                                   return slowDeviceId(m_fixture->clock, m_screen);
                               }
                               return readyDeviceId();
                           },
                           .logout = [this]() -> QCoro::Task<void> {
                               m_calls << QStringLiteral("logout");
                               return []() -> QCoro::Task<void> { co_return; }();
                           },
                           .showSignIn = [this] { m_calls << QStringLiteral("sign-in"); },
                           .checkForUpdates =
                               [this] {
                                   m_calls << QStringLiteral("updates");
                                   m_menuOpenAtUpdateCheck = m_screen->sideMenu()->isOpen();
                               },
                           .openUrl = [this](const QUrl& url) { m_opened << url; },
                           .hasTray = [this] { return m_hasTray; },
                           .exit = [this] { m_calls << QStringLiteral("exit"); },
                           .webSiteUrl = QStringLiteral("https://www.example.test/"),
                           .signInNotice = m_signInNotice,
                       },
                       m_window.get());
    layout->addWidget(m_screen);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get())) {
        qFatal("the test window was never shown: is there an X display?");
    }
    m_window->activateWindow();
    if (!QTest::qWaitForWindowActive(m_window.get())) {
        qFatal("the test window never became active");
    }
    return m_screen;
}

void TestHomeScreen::titleBarButtons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("tray");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("minimized");
    QTest::newRow("minimize") << "minimizeButton" << true << false << true;
    QTest::newRow("close with a tray") << "closeButton" << true << true << false;
    QTest::newRow("close without a tray") << "closeButton" << false << false << true;
}

void TestHomeScreen::titleBarButtons() {
    QFETCH(bool, tray);
    QFETCH(bool, hidden);
    QFETCH(bool, minimized);
    QFETCH(QString, button);
    m_hasTray = tray;
    HomeScreen* screen = makeScreen();
    TitleBar* bar = screen->titleBar();
    QCOMPARE(bar->menuButton()->toolTip(), QStringLiteral("Menu"));
    QCOMPARE(bar->minimizeButton()->toolTip(), QStringLiteral("Minimize"));
    QCOMPARE(bar->closeButton()->toolTip(), QStringLiteral("Minimize to tray"));
    for (QWidget* w :
         {static_cast<QWidget*>(bar->menuButton()), static_cast<QWidget*>(bar->minimizeButton()),
          static_cast<QWidget*>(bar->closeButton())}) {
        QCOMPARE(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name), w->toolTip());
        QCOMPARE(QAccessible::queryAccessibleInterface(w)->role(), QAccessible::Button);
    }
    QCOMPARE(QAccessible::queryAccessibleInterface(bar->clockOutButton())->text(QAccessible::Name),
             QStringLiteral("Clock Out"));

    auto* target = bar->findChild<QAbstractButton*>(button);
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton);
    QTRY_COMPARE(m_window->isHidden(), hidden);
    QTRY_COMPARE(m_window->isMinimized(), minimized);
    // Hiding keeps the screen and the controller alive.
    QVERIFY(m_controller->isMounted());
}

void TestHomeScreen::exitInTheMenuOnlyWithoutATray_data() {
    QTest::addColumn<bool>("tray");
    QTest::newRow("tray") << true;
    QTest::newRow("no tray") << false;
}

void TestHomeScreen::exitInTheMenuOnlyWithoutATray() {
    QFETCH(bool, tray);
    m_hasTray = tray;
    HomeScreen* screen = makeScreen();
    auto* exit = screen->sideMenu()->findChild<QAbstractButton*>(QStringLiteral("menuExit"));
    QCOMPARE(exit != nullptr, !tray);
    if (exit == nullptr) {
        return;
    }
    screen->openMenu();
    QCOMPARE(QAccessible::queryAccessibleInterface(exit)->text(QAccessible::Name),
             QStringLiteral("Exit"));
    QTest::mouseClick(exit, Qt::LeftButton);
    QCOMPARE(m_calls, QStringList{QStringLiteral("exit")});
    QVERIFY(!screen->sideMenu()->isOpen());
}

void TestHomeScreen::titleBarDragMovesTheWindow() {
    HomeScreen* screen = makeScreen();
    QWindow* handle = m_window->windowHandle();
    const QPoint before = m_window->frameGeometry().topLeft();
    const QPoint grab(400, 24);
    QTest::mousePress(handle, Qt::LeftButton, {}, screen->titleBar()->mapTo(m_window.get(), grab));
    QTest::mouseMove(handle, screen->titleBar()->mapTo(m_window.get(), grab + QPoint(30, 20)));
    QTest::mouseMove(handle, screen->titleBar()->mapTo(m_window.get(), grab + QPoint(60, 40)));
    QTest::mouseRelease(handle, Qt::LeftButton, {},
                        screen->titleBar()->mapTo(m_window.get(), grab + QPoint(60, 40)));
    // The window manager or, without one, the bar itself moved the window.
    QTRY_VERIFY(m_window->frameGeometry().topLeft() != before);
}

void TestHomeScreen::sideMenuContents_data() {
    QTest::addColumn<HomeIdentity>("identity");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("email");
    QTest::newRow("user and company")
        << HomeIdentity{true, u"Dana Demo"_s, u"dana@example.test"_s, u"Example Works"_s, u"1001"_s}
        << u"Dana Demo"_s << u"Example Works"_s << u"dana@example.test"_s;
    QTest::newRow("no company") << HomeIdentity{true, u"Dana Demo"_s, u"dana@example.test"_s, u""_s,
                                                u"1001"_s}
                                << u"Dana Demo"_s << u""_s << u"dana@example.test"_s;
    QTest::newRow("no user") << HomeIdentity{false, u""_s, u""_s, u""_s, std::nullopt} << "Employee"
                             << "" << u""_s;
    QTest::newRow("empty name") << HomeIdentity{true, u""_s, u""_s, u"Example Works"_s, u"1001"_s}
                                << u"Employee"_s << u"Example Works"_s << u""_s;
}

void TestHomeScreen::sideMenuContents() {
    QFETCH(HomeIdentity, identity);
    QFETCH(QString, name);
    QFETCH(QString, company);
    QFETCH(QString, email);
    m_identity = identity;
    HomeScreen* screen = makeScreen();
    QVERIFY(!screen->sideMenu()->isVisible());
    QTest::mouseClick(screen->titleBar()->menuButton(), Qt::LeftButton);
    SideMenu* menu = screen->sideMenu();
    QVERIFY(menu->isOpen());
    QTRY_COMPARE(menu->panel()->x(), 0);
    QCOMPARE(menu->panel()->width(), 280);
    QCOMPARE(menu->nameText(), name);
    QCOMPARE(menu->companyText(), company);
    QCOMPARE(menu->emailText(), email);
    QStringList labels;
    for (MenuItem* item : menu->items()) {
        labels << item->text();
    }
    QCOMPARE(labels, (QStringList{u"Access Portal"_s, u"Help"_s, u"Privacy Policy"_s,
                                  u"Terms & Conditions"_s, u"Check for Updates"_s,
                                  u"Clock Out & Sign Out"_s}));
    QCOMPARE(menu->versionText(), QStringLiteral("Version ") + AppConfig::version());
    QVERIFY(!AppConfig::version().isEmpty());
    QCOMPARE(menu->deviceCode()->employeeIdText(),
             m_identity.employeeId.value_or(QStringLiteral("—")));
    // Escape closes it again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!menu->isOpen());
    QTRY_VERIFY(!menu->isVisible());
}

void TestHomeScreen::sideMenuClosesOnlyOutsideItsPanel_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("closes");
    QTest::newRow("the name") << u"name"_s << false;
    QTest::newRow("empty panel space") << u"panel"_s << false;
    QTest::newRow("the scrim beside it") << u"scrim"_s << true;
}

void TestHomeScreen::sideMenuClosesOnlyOutsideItsPanel() {
    QFETCH(QString, where);
    QFETCH(bool, closes);
    HomeScreen* screen = makeScreen();
    screen->openMenu();
    SideMenu* menu = screen->sideMenu();
    QTRY_COMPARE(menu->panel()->x(), 0);
    QWidget* target = menu;
    QPoint at(menu->panel()->width() + 40, menu->height() / 2);
    if (where == u"name"_s) {
        target = menu->findChild<QWidget*>(QStringLiteral("menuName"));
        QVERIFY(target);
        at = target->rect().center();
    } else if (where == u"panel"_s) {
        target = menu->panel();
        // Below the entries, above the version line.
        at = QPoint(menu->panel()->width() / 2, menu->panel()->height() - 80);
        QVERIFY(!qobject_cast<QAbstractButton*>(menu->panel()->childAt(at)));
    }
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    QCOMPARE(!menu->isOpen(), closes);
}

void TestHomeScreen::sideMenuLinksAndUpdates() {
    HomeScreen* screen = makeScreen();
    screen->openMenu();
    const QList<MenuItem*> items = screen->sideMenu()->items();
    for (int i = 0; i < 4; ++i) {
        QTest::mouseClick(items.at(i), Qt::LeftButton);
        QVERIFY(screen->sideMenu()->isOpen());
    }
    QCOMPARE(m_opened, (QList<QUrl>{QUrl(u"https://www.example.test"_s),
                                    QUrl(u"https://www.example.test/public/help"_s),
                                    QUrl(u"https://www.example.test/public/privacy-policy"_s),
                                    QUrl(u"https://www.example.test/public/terms"_s)}));
    QTest::mouseClick(items.at(4), Qt::LeftButton);
    QCOMPARE(m_calls, QStringList{QStringLiteral("updates")});
    QVERIFY(!m_menuOpenAtUpdateCheck);
}

void TestHomeScreen::deviceCodeCopy() {
    m_slowDeviceId = true;
    HomeScreen* screen = makeScreen();
    screen->openMenu();
    DeviceCodeItem* code = screen->sideMenu()->deviceCode();
    QTRY_VERIFY(code->isVisible());
    QCOMPARE(code->deviceIdText(), QStringLiteral("…"));
    QTest::mouseClick(code->copyDeviceButton(), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("…"));
    QCOMPARE(code->noticeText(), QStringLiteral("Device ID copied"));

    m_fixture->clock.advance(1'000);
    QTRY_COMPARE(code->deviceIdText(), QStringLiteral("d3v1c3"));
    // The notice of the first copy has 1 s left; a new copy starts its 2 s again.
    QTest::mouseClick(code->copyEmployeeButton(), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1001"));
    QCOMPARE(code->noticeText(), QStringLiteral("Employee ID copied"));
    m_fixture->clock.advance(1'999);
    QCOMPARE(code->noticeText(), QStringLiteral("Employee ID copied"));
    m_fixture->clock.advance(1);
    QCOMPARE(code->noticeText(), QString());
    QTest::mouseClick(code->copyDeviceButton(), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("d3v1c3"));
}

int TestHomeScreen::openRecordCount() const {
    int open = 0;
    for (const auto& record : m_fixture->records()) {
        open += record->endTimeMs.has_value() ? 0 : 1;
    }
    return open;
}

void TestHomeScreen::clockOut_data() {
    QTest::addColumn<bool>("fromMenu");
    QTest::addColumn<bool>("confirm");
    QTest::newRow("title bar, cancel") << false << false;
    QTest::newRow("title bar, confirm") << false << true;
    QTest::newRow("side menu, cancel") << true << false;
    QTest::newRow("side menu, confirm") << true << true;
}

void TestHomeScreen::clockOut() {
    QFETCH(bool, fromMenu);
    QFETCH(bool, confirm);
    HomeScreen* screen = makeScreen();
    await(m_controller->startTask(m_controller->state().tasks.first()));
    QCOMPARE(m_controller->state().trackingStatus, TrackingStatus::running);
    QCOMPARE(openRecordCount(), 1);

    if (fromMenu) {
        screen->openMenu();
        auto* item = screen->sideMenu()->findChild<MenuItem*>(QStringLiteral("menuClockOut"));
        QTest::mouseClick(item, Qt::LeftButton);
        QVERIFY(!screen->sideMenu()->isOpen());
    } else {
        QTest::mouseClick(screen->titleBar()->clockOutButton(), Qt::LeftButton);
    }
    QCOMPARE(m_dialogs->pushed, 1);
    QCOMPARE(m_dialogs->dismissibleFlags, QList<bool>{false});
    auto* dialog = qobject_cast<ClockOutDialog*>(m_dialogs->top());
    QVERIFY(dialog);
    // A second request while the question is open asks nothing more.
    QTest::mouseClick(screen->titleBar()->clockOutButton(), Qt::LeftButton);
    QCOMPARE(m_dialogs->pushed, 1);

    QTest::mouseClick(confirm ? dialog->confirmButton() : dialog->cancelButton(), Qt::LeftButton);
    QTRY_COMPARE(m_dialogs->closed, 1);
    QVERIFY(!m_dialogs->top());
    if (confirm) {
        QTRY_COMPARE(m_calls, (QStringList{u"logout"_s, u"sign-in"_s}));
        QCOMPARE(m_controller->state().trackingStatus, TrackingStatus::stopped);
        QCOMPARE(openRecordCount(), 0);
    } else {
        QTest::qWait(20);
        QCOMPARE(m_calls, QStringList{});
        QCOMPARE(m_controller->state().trackingStatus, TrackingStatus::running);
        QCOMPARE(openRecordCount(), 1);
    }
}

void TestHomeScreen::signInExpiredEndsLikeClockOut_data() {
    QTest::addColumn<bool>("questionOpen");
    QTest::newRow("nothing asked") << false;
    QTest::newRow("clock-out question open") << true;
}

void TestHomeScreen::signInExpiredEndsLikeClockOut() {
    QFETCH(bool, questionOpen);
    HomeScreen* screen = makeScreen();
    await(m_controller->startTask(m_controller->state().tasks.first()));
    QCOMPARE(m_controller->state().trackingStatus, TrackingStatus::running);
    QCOMPARE(openRecordCount(), 1);
    if (questionOpen) {
        QTest::mouseClick(screen->titleBar()->clockOutButton(), Qt::LeftButton);
        QVERIFY(qobject_cast<ClockOutDialog*>(m_dialogs->top()));
    }

    // As the sign-in announces it: possibly more than once.
    runDetached(screen->handleSignInExpired(), u"expired"_s);
    runDetached(screen->handleSignInExpired(), u"expired again"_s);

    QTRY_COMPARE(m_calls, (QStringList{u"logout"_s, u"sign-in"_s}));
    QCOMPARE(m_controller->state().trackingStatus, TrackingStatus::stopped);
    QCOMPARE(openRecordCount(), 0);
    // The question does not outlive the screen, and nothing new is asked.
    QTRY_VERIFY(!m_dialogs->top());
    QCOMPARE(m_dialogs->closed, questionOpen ? 1 : 0);
    QTest::mouseClick(screen->titleBar()->clockOutButton(), Qt::LeftButton);
    QTest::qWait(20);
    QCOMPARE(m_dialogs->pushed, questionOpen ? 1 : 0);
    QCOMPARE(m_calls, (QStringList{u"logout"_s, u"sign-in"_s}));
}

void TestHomeScreen::signInNoticeUnderTheTitleBar_data() {
    QTest::addColumn<QString>("notice");
    QTest::newRow("none") << QString();
    QTest::newRow("not kept")
        << u"Signed in for this session only: the desktop keyring is locked, so your sign-in "
           u"will not be kept."_s;
}

void TestHomeScreen::signInNoticeUnderTheTitleBar() {
    QFETCH(QString, notice);
    if (!notice.isEmpty()) {
        m_signInNotice = notice;
    }
    HomeScreen* screen = makeScreen();
    NoticeBanner* banner = screen->signInNotice();

    QCOMPARE(banner->isVisible(), !notice.isEmpty());
    QCOMPARE(banner->text(), notice);
    if (!notice.isEmpty()) {
        QVERIFY(banner->geometry().top() >= screen->titleBar()->geometry().bottom());
        QVERIFY(banner->geometry().bottom() < screen->leftPanel()->geometry().top());
        QCOMPARE(banner->width(), screen->width() - 32);
    } else {
        QCOMPARE(screen->leftPanel()->geometry().top(),
                 screen->titleBar()->geometry().bottom() + 1);
    }
}

void TestHomeScreen::awayWindowIsNotRebuilt_data() {
    QTest::addColumn<bool>("minimize");
    QTest::newRow("hidden") << false;
    QTest::newRow("minimised") << true;
}

void TestHomeScreen::awayWindowIsNotRebuilt() {
    QFETCH(bool, minimize);
    HomeScreen* screen = makeScreen();
    SessionTimerWidget* timer = screen->leftPanel()->timer();
    QCOMPARE(timer->statusText(), QStringLiteral("STOPPED"));
    if (minimize) {
        m_window->showMinimized();
    } else {
        m_window->hide();
    }
    // Let the window finish going away before counting.
    QTest::qWait(100);
    int paints = 0;
    struct PaintCounter final : QObject {
        int& count;
        explicit PaintCounter(int& c)
            : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override {
            count += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } counter(paints);
    for (QWidget* w : screen->findChildren<QWidget*>()) {
        w->installEventFilter(&counter);
    }

    await(m_controller->startTask(m_controller->state().tasks.first()));
    m_fixture->clock.advance(5'000);
    QCOMPARE(m_controller->state().trackingStatus, TrackingStatus::running);
    QCOMPARE(m_controller->state().elapsedSeconds, 5);
    QTest::qWait(50);
    // Only the state moved on: no view was rebuilt or painted.
    QCOMPARE(timer->statusText(), QStringLiteral("STOPPED"));
    QCOMPARE(timer->clockText(), QStringLiteral("00:00:00"));
    QCOMPARE(paints, 0);

    if (minimize) {
        m_window->showNormal();
    } else {
        m_window->show();
    }
    QTRY_COMPARE(timer->statusText(), QStringLiteral("WORK"));
    QCOMPARE(timer->clockText(), QStringLiteral("00:00:05"));
    for (QWidget* w : screen->findChildren<QWidget*>()) {
        w->removeEventFilter(&counter);
    }
}

void TestHomeScreen::tabFollowsReadingOrder() {
    HomeScreen* screen = makeScreen();
    screen->titleBar()->menuButton()->setFocus(Qt::TabFocusReason);
    QStringList visited;
    QWidget* start = QApplication::focusWidget();
    QCOMPARE(start, screen->titleBar()->menuButton());
    for (int i = 0; i < 12; ++i) {
        visited << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // Two tasks of the first project: each row offers start and auto-start.
    QCOMPARE(visited, (QStringList{u"menuButton"_s, u"clockOutButton"_s, u"minimizeButton"_s,
                                   u"closeButton"_s, u"breakCard"_s, u"projectDropdown"_s,
                                   u"refreshProjects"_s, u"taskAction"_s, u"taskAutoStart"_s,
                                   u"taskAction"_s, u"taskAutoStart"_s, u"menuButton"_s}));
    // The last Tab went on to the "Clock Out" pill; going back passes the menu button and
    // wraps to the last control.
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("clockOutButton"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("menuButton"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("taskAutoStart"));
    QCOMPARE(screen->focusChain().size(), 11);
}

void TestHomeScreen::keyboardActs() {
    HomeScreen* screen = makeScreen();
    TaskListWidget* list = screen->rightPanel()->taskList();
    list->rowFor(0)->actionButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(m_controller->state().trackingStatus, TrackingStatus::running);
    QTRY_COMPARE(screen->leftPanel()->timer()->statusText(), QStringLiteral("WORK"));
    QVERIFY(list->rowFor(0)->data().isActive);

    screen->leftPanel()->stats()->breakCard()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTRY_COMPARE(m_controller->state().trackingStatus, TrackingStatus::onBreak);
    QTRY_COMPARE(screen->leftPanel()->timer()->statusText(), QStringLiteral("BREAK"));

    screen->titleBar()->menuButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(screen->sideMenu()->isOpen());
    // Tab stays inside the open menu.
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(screen->sideMenu()->isAncestorOf(QApplication::focusWidget()));
    }
}

QTEST_MAIN(TestHomeScreen)
#include "tst_home_screen.moc"
