#include "HomeScreen.h"

#include "HomeControllerHandle.h"
#include "core/ui/DialogHost.h"
#include "core/ui/Spinner.h"
#include "core/utils/Detached.h"
#include "widgets/ClockOutDialog.h"
#include "widgets/HomePalette.h"
#include "widgets/LeftPanel.h"
#include "widgets/NoticeBanner.h"
#include "widgets/PulsingDot.h"
#include "widgets/RightPanel.h"
#include "widgets/SideMenu.h"
#include "widgets/TitleBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <qcoro/qcorosignal.h>

namespace lumetra {

using namespace home::palette;

HomeScreen::HomeScreen(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(dependencies))
    , m_titleBar(new TitleBar(
          {
              .openMenu = [this] { openMenu(); },
              .clockOut = [this] { runDetached(handleClockOut(), QStringLiteral("clock-out")); },
              .hasTray = m_deps.hasTray,
          },
          this))
    , m_signInNotice(new NoticeBanner(this)) {
    setObjectName(QStringLiteral("homeScreen"));
    const HomeActions actions = bindActions();
    m_left = new LeftPanel(actions, this);
    m_right = new RightPanel(actions, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_titleBar);
    m_signInNotice->setObjectName(QStringLiteral("signInNotice"));
    m_signInNotice->setText(m_deps.signInNotice.value_or(QString()));
    m_signInNotice->setVisible(m_deps.signInNotice.has_value());
    auto* noticeRow = new QHBoxLayout();
    noticeRow->setContentsMargins(16, m_deps.signInNotice ? 12 : 0, 16, 0);
    noticeRow->addWidget(m_signInNotice);
    column->addLayout(noticeRow);
    auto* panels = new QHBoxLayout();
    panels->setContentsMargins(0, 0, 0, 0);
    panels->setSpacing(0);
    panels->addWidget(m_left);
    // The 1-pixel divider is painted between the panels.
    panels->addSpacing(1);
    panels->addWidget(m_right, 1);
    column->addLayout(panels, 1);

    m_sideMenu = new SideMenu(
        {
            .clock = m_deps.clock,
            .deviceId = m_deps.deviceId,
            .webSiteUrl = m_deps.webSiteUrl,
            .openUrl = m_deps.openUrl,
            .checkForUpdates = m_deps.checkForUpdates,
            .clockOut = [this] { runDetached(handleClockOut(), QStringLiteral("clock-out")); },
            .exit = m_deps.hasTray && !m_deps.hasTray() ? m_deps.exit : std::function<void()>(),
        },
        this);

    HomeController& controller = **m_deps.controller;
    connect(&controller, &HomeController::stateChanged, this, &HomeScreen::onStateChanged);
    render(controller.state());
}

HomeScreen::~HomeScreen() = default;

HomeActions HomeScreen::bindActions() {
    const auto run = [](QCoro::Task<void> task, const char* what) {
        runDetached(std::move(task), QString::fromLatin1(what));
    };
    return {
        .startTask =
            [this, run](const TaskModel& task) {
                run(m_deps.controller->controller()->startTask(task), "start task");
            },
        .stopSession =
            [this, run] { run(m_deps.controller->controller()->stopSession(), "stop session"); },
        .toggleBreak =
            [this, run] { run(m_deps.controller->controller()->toggleBreak(), "toggle break"); },
        .loadProjects =
            [this, run] { run(m_deps.controller->controller()->loadProjects(), "load projects"); },
        .selectProject =
            [this](const ProjectModel& project) {
                m_deps.controller->controller()->selectProject(project);
            },
        .toggleAutoStart =
            [this](const TaskModel& task) {
                m_deps.controller->controller()->toggleAutoStart(task);
            },
    };
}

void HomeScreen::render(const HomeState& state) {
    m_stale = false;
    m_left->setState(state);
    m_right->setState(state);
}

void HomeScreen::onStateChanged() {
    if (!isOnScreen()) {
        m_stale = true;
        return;
    }
    render((*m_deps.controller)->state());
}

bool HomeScreen::isOnScreen() const {
    const QWidget* top = window();
    return top->isVisible() && !top->isMinimized();
}

void HomeScreen::updateLiveness() {
    const bool live = isOnScreen();
    if (live == m_live) {
        if (live && m_stale) {
            render((*m_deps.controller)->state());
        }
        return;
    }
    m_live = live;
    for (PulsingDot* dot : findChildren<PulsingDot*>()) {
        dot->setPaused(!live);
    }
    for (Spinner* spinner : findChildren<Spinner*>()) {
        spinner->setPaused(!live);
    }
    if (live && m_stale) {
        render((*m_deps.controller)->state());
    }
}

void HomeScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QWidget* top = window();
    if (m_watchedWindow != top) {
        if (m_watchedWindow) {
            m_watchedWindow->removeEventFilter(this);
        }
        m_watchedWindow = top;
        top->installEventFilter(this);
    }
    updateLiveness();
}

bool HomeScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_watchedWindow) {
        switch (event->type()) {
        case QEvent::WindowStateChange:
        case QEvent::Show:
        case QEvent::Hide:
            updateLiveness();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HomeScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_sideMenu->isVisible()) {
        m_sideMenu->setGeometry(rect());
    }
}

void HomeScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), color(kScreenBackground));
    const int x = m_left->geometry().right() + 1;
    p.fillRect(QRect(x, m_titleBar->height(), 1, height() - m_titleBar->height()), color(kDivider));
}

void HomeScreen::openMenu() {
    if (m_deps.identity) {
        m_sideMenu->setIdentity(m_deps.identity());
    }
    m_sideMenu->open();
}

QCoro::Task<void> HomeScreen::handleClockOut() {
    if (m_confirming || m_signingOut) {
        co_return;
    }
    m_confirming = true;
    QPointer<HomeScreen> self(this);
    auto* dialog = new ClockOutDialog;
    QPointer<ClockOutDialog> shown(dialog);
    m_question = dialog;
    m_deps.dialogs.pushDialog(dialog, false);
    const bool yes = co_await qCoro(dialog, &ClockOutDialog::answered);
    const ClockOutDialog* answered = shown.data();
    // A question withdrawn for the employee was closed where it was withdrawn.
    if (answered != nullptr && !answered->isGoing() && self && m_question.data() == answered) {
        // Closed from the event loop, not from inside the dialog's own button handler.
        QMetaObject::invokeMethod(
            this,
            [this, shown] {
                if (shown) {
                    m_deps.dialogs.closeTopDialog();
                }
            },
            Qt::QueuedConnection);
    }
    if (!self) {
        co_return;
    }
    m_confirming = false;
    if (!yes) {
        co_return;
    }
    co_await signOut();
}

QCoro::Task<void> HomeScreen::handleSignInExpired() {
    // Left open, the question would outlive this screen over the sign-in form.
    if (ClockOutDialog* question = m_question.data()) {
        m_question.clear();
        question->withdraw();
        // Queued behind the answer, so that the question's asker hears it before it goes; the
        // dialog host outlives every screen.
        DialogHost& dialogs = m_deps.dialogs;
        QMetaObject::invokeMethod(
            question, [&dialogs] { dialogs.closeTopDialog(); }, Qt::QueuedConnection);
    }
    co_await signOut();
}

QCoro::Task<void> HomeScreen::signOut() {
    if (m_signingOut) {
        co_return;
    }
    m_signingOut = true;
    QPointer<HomeScreen> self(this);
    // Held by the frame: clock-out and sign-out finish even if the screen goes first.
    std::shared_ptr<HomeController> controller = m_deps.controller->controller();
    std::function<QCoro::Task<void>()> logout = m_deps.logout;
    co_await controller->clockOut();
    if (logout) {
        co_await logout();
    }
    if (self && m_deps.showSignIn) {
        m_deps.showSignIn();
    }
}

QList<QWidget*> HomeScreen::focusChain() const {
    QList<QWidget*> chain;
    for (QWidget* w : findChildren<QWidget*>()) {
        if (m_sideMenu->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) ||
            !w->isVisibleTo(this) || !w->isEnabled()) {
            continue;
        }
        chain << w;
    }
    // Reading order: the title bar, then the left column, then the right, each top to bottom.
    const auto region = [this](QWidget* w) {
        if (m_titleBar->isAncestorOf(w)) {
            return 0;
        }
        return m_left->isAncestorOf(w) ? 1 : 2;
    };
    std::stable_sort(chain.begin(), chain.end(), [&](QWidget* a, QWidget* b) {
        const int ra = region(a);
        const int rb = region(b);
        if (ra != rb) {
            return ra < rb;
        }
        const QPoint pa = a->mapTo(this, QPoint());
        const QPoint pb = b->mapTo(this, QPoint());
        if (pa.y() + a->height() / 2 < pb.y() || pb.y() + b->height() / 2 < pa.y()) {
            return pa.y() < pb.y();
        }
        return pa.x() < pb.x();
    });
    return chain;
}

bool HomeScreen::focusNextPrevChild(bool next) {
    const QList<QWidget*> chain = focusChain();
    if (chain.isEmpty()) {
        return QWidget::focusNextPrevChild(next);
    }
    QWidget* current = focusWidget();
    while (current && !chain.contains(current) && current != this) {
        current = current->parentWidget();
    }
    const qsizetype at = current ? chain.indexOf(current) : -1;
    const qsizetype count = chain.size();
    qsizetype to = 0;
    if (at < 0) {
        to = next ? 0 : count - 1;
    } else {
        to = (at + (next ? 1 : count - 1)) % count;
    }
    chain.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace lumetra
