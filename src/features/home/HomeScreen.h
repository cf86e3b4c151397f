#pragma once

#include "HomeActions.h"
#include "HomeIdentity.h"
#include "HomeState.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace lumetra {

class Clock;
class DialogHost;
class HomeControllerHandle;
class ClockOutDialog;
class LeftPanel;
class NoticeBanner;
class RightPanel;
class SideMenu;
class TitleBar;

// The window's content while someone is signed in: title bar, side menu and the two panels,
// all rebuilt from the controller's state. While the window is hidden or minimised the state
// is only remembered; the screen catches up when it is shown again.
class HomeScreen final : public QWidget {
    Q_OBJECT

public:
    struct Dependencies {
        std::shared_ptr<HomeControllerHandle> controller = {};
        Clock& clock;
        DialogHost& dialogs;
        // Read each time the side menu opens.
        std::function<HomeIdentity()> identity = {};
        // This computer's id for the side menu. Return a task of a free coroutine: a lambda
        // coroutine's captures would not outlive the screen.
        std::function<QCoro::Task<QString>()> deviceId = {};
        // Signs out; awaited after the controller has clocked out.
        std::function<QCoro::Task<void>()> logout = {};
        // Replaces this screen by the sign-in screen.
        std::function<void()> showSignIn = {};
        std::function<void()> checkForUpdates = {};
        // The desktop's browser when empty.
        std::function<void(const QUrl&)> openUrl = {};
        std::function<bool()> hasTray = {};
        // Ends the agent; the side menu offers it only where there is no tray.
        std::function<void()> exit = {};
        QString webSiteUrl = {};
        // Said under the title bar for as long as the screen lives, such as that this sign-in
        // will not be kept.
        std::optional<QString> signInNotice = {};
    };

    explicit HomeScreen(Dependencies dependencies, QWidget* parent = nullptr);
    ~HomeScreen() override;
    Q_DISABLE_COPY_MOVE(HomeScreen)

    // One rebuild of every view from the state.
    void render(const HomeState& state);
    void openMenu();
    // Asks for confirmation, then clocks out, signs out and shows the sign-in screen.
    QCoro::Task<void> handleClockOut();
    // The server no longer accepts this sign-in: clocks out, signs out and shows the sign-in
    // screen as clock-out does, without asking.
    QCoro::Task<void> handleSignInExpired();

    TitleBar* titleBar() const { return m_titleBar; }
    SideMenu* sideMenu() const { return m_sideMenu; }
    LeftPanel* leftPanel() const { return m_left; }
    RightPanel* rightPanel() const { return m_right; }
    NoticeBanner* signInNotice() const { return m_signInNotice; }
    // The controls in the order Tab visits them.
    QList<QWidget*> focusChain() const;

protected:
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    HomeActions bindActions();
    // The one way out of this screen: ends tracking as clock-out does, then signs out.
    QCoro::Task<void> signOut();
    void onStateChanged();
    bool isOnScreen() const;
    void updateLiveness();

    Dependencies m_deps;
    TitleBar* m_titleBar;
    LeftPanel* m_left;
    RightPanel* m_right;
    SideMenu* m_sideMenu;
    NoticeBanner* m_signInNotice;
    QPointer<QWidget> m_watchedWindow;
    QPointer<ClockOutDialog> m_question;
    bool m_stale = false;
    bool m_live = true;
    bool m_confirming = false;
    bool m_signingOut = false;
};

} // namespace lumetra
