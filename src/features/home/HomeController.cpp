#include "HomeController.h"

#include "DayFigures.h"
#include "HomeControllerText.h"
#include "core/Clock.h"
#include "core/utils/Detached.h"
#include "services/preferences/Preferences.h"
#include "services/reporting/SessionReporter.h"
#include "services/screenshots/ScreenshotScheduler.h"
#include "services/shutdown/ShutdownService.h"
#include "services/sync/SyncRunner.h"
#include "services/updater/BeforeInstallHook.h"

#include <qcoro/qcorosignal.h>

namespace lumetra {

using home::log;
using home::orNull;

namespace {

constexpr int kDefaultScreenshotsPerHour = 6;

} // namespace

std::shared_ptr<HomeController> HomeController::create(HomeControllerDependencies dependencies) {
    // Deleted from the event loop: the last owner may be a coroutine finishing inside one of
    // the controller's own timer or reply callbacks.
    std::shared_ptr<HomeController> controller(new HomeController(std::move(dependencies)),
                                               [](HomeController* c) { c->deleteLater(); });
    runDetached(controller->runInit(), QStringLiteral("HomeController init"));
    return controller;
}

HomeController::HomeController(HomeControllerDependencies dependencies)
    : m_deps(std::move(dependencies)) {
    // First: it hears of every write, the first one included.
    m_session = std::make_unique<SessionStateMachine>(SessionStateMachineDependencies{
        .clock = m_deps.clock,
        .database = m_deps.database,
        .member = [this] { return member(); },
        .sync = m_deps.sync,
        .reporter = m_deps.reporter,
        .screenshots = m_deps.screenshots,
        .windowTracker = m_deps.windowTracker,
        .makeIdleReader = m_deps.makeIdleReader,
        .notifications = m_deps.notifications,
        .taskbar = m_deps.taskbar,
        .sleep = m_deps.sleep,
        .sessionStateChanged = m_deps.sessionStateChanged,
        .state = stateAccess(),
        .loadStats = [this] { return loadStats(); },
        .owner = [this]() -> std::shared_ptr<const void> { return shared_from_this(); },
    });
    setState({});
    m_picker = std::make_unique<ProjectPicker>(ProjectPickerDependencies{
        .clock = m_deps.clock,
        .preferences = m_deps.preferences,
        .projectsApi = m_deps.projectsApi,
        .state = stateAccess(),
        .startTask = [this](TaskModel task) { return startTask(std::move(task)); },
    });
    m_figures = std::make_unique<DayFigures>(DayFiguresDependencies{
        .database = m_deps.database,
        .sessionApi = m_deps.sessionApi,
        .member = [this] { return member(); },
        .state = stateAccess(),
        .openSession = [this] { return m_session->openSession(); },
    });
}

HomeController::~HomeController() {
    m_statsTimer.cancel();
}

QCoro::Task<void> HomeController::initialized() {
    const auto self = shared_from_this();
    if (!m_initDone) {
        co_await qCoro(this, &HomeController::initFinished);
    }
}

// ---- state ----------------------------------------------------------------------------------

void HomeController::setState(const HomeStateChange& change) {
    m_state = m_state.copyWith(change);
    Q_EMIT stateChanged();
    m_session->stateWritten();
}

HomeStateAccess HomeController::stateAccess() {
    return {
        .current = [this]() -> const HomeState& { return m_state; },
        .change = [this](const HomeStateChange& change) { setState(change); },
        .isMounted = [this] { return m_mounted; },
    };
}

QString HomeController::member() const {
    return m_deps.employeeId().value_or(QString());
}

// ---- start-up and disposal --------------------------------------------------------------------

QCoro::Task<void> HomeController::runInit() {
    const auto self = shared_from_this();
    try {
        co_await init();
    } catch (...) {
        m_initDone = true;
        Q_EMIT initFinished();
        throw;
    }
    m_initDone = true;
    Q_EMIT initFinished();
}

QCoro::Task<void> HomeController::init() {
    m_deps.screenshots.configure(
        m_deps.preferences.screenshotsPerHour().value_or(kDefaultScreenshotsPerHour));

    co_await m_session->recover();
    m_deps.sync.start();

    co_await seedFromServer();
    co_await loadStats();
    loadLatestScreenshot();

    startLocationLookup();

    co_await loadProjects();
    // A controller disposed during the project retries has no screen left to start things for.
    if (!m_mounted) {
        co_return;
    }
    co_await tryAutoStart();
    if (!m_mounted) {
        co_return;
    }

    m_statsTimer = m_deps.clock.every(kStatsPeriodMs, this, [this] {
        runDetached(loadStats(), QStringLiteral("HomeController loadStats"));
    });
    registerWithShutdown();
    registerBeforeInstall();
}

void HomeController::startLocationLookup() {
    m_session->setLoginLocation(m_deps.cachedCity());
    auto lookup =
        [](std::weak_ptr<HomeController> weak,
           std::function<QCoro::Task<std::optional<QString>>()> fetch) -> QCoro::Task<void> {
        const std::optional<QString> city = co_await fetch();
        if (const auto controller = weak.lock()) {
            controller->m_session->setLoginLocation(city);
        }
        log(QStringLiteral("[Location] _loginLocation=") + orNull(city));
    };
    runDetached(lookup(weak_from_this(), m_deps.fetchCity), QStringLiteral("login location"));
}

// Both hooks hold the controller: they act on its last state until a new one replaces them.
void HomeController::registerWithShutdown() {
    const auto self = shared_from_this();
    m_deps.shutdown.registerHook(
        QStringLiteral("HomeController"), [self] { return self->m_state.isLoading; },
        [self]() -> QCoro::Task<void> {
            // The reports that follow run on; the coordinator waits for them as work in
            // progress of the session reporter.
            if (isTracking(self->m_state.trackingStatus)) {
                co_await self->clockOut();
            }
        });
}

void HomeController::registerBeforeInstall() {
    const auto self = shared_from_this();
    BeforeInstallHook::set([self]() -> QCoro::Task<void> {
        if (isTracking(self->m_state.trackingStatus)) {
            co_await self->stopSession();
        }
        co_await self->m_deps.reporter.settled();
        co_await self->m_deps.sync.syncNow();
    });
}

void HomeController::dispose() {
    if (!m_mounted) {
        return;
    }
    m_statsTimer.cancel();
    m_session->dispose();
    m_mounted = false;
}

// ---- the three parts --------------------------------------------------------------------------
// The controller stays alive while they work: they publish through it.

QCoro::Task<void> HomeController::startTask(TaskModel task) {
    const auto self = shared_from_this();
    co_await m_session->startTask(std::move(task));
}

QCoro::Task<void> HomeController::toggleBreak() {
    const auto self = shared_from_this();
    co_await m_session->toggleBreak();
}

QCoro::Task<void> HomeController::stopSession() {
    const auto self = shared_from_this();
    co_await m_session->stopSession();
}

QCoro::Task<void> HomeController::clockOut() {
    const auto self = shared_from_this();
    co_await m_session->clockOut();
}

QCoro::Task<void> HomeController::startIdle() {
    const auto self = shared_from_this();
    co_await m_session->startIdle();
}

QCoro::Task<void> HomeController::endIdle() {
    const auto self = shared_from_this();
    co_await m_session->endIdle();
}

QCoro::Task<void> HomeController::loadProjects() {
    const auto self = shared_from_this();
    co_await m_picker->loadProjects();
}

QCoro::Task<void> HomeController::tryAutoStart() {
    const auto self = shared_from_this();
    co_await m_picker->tryAutoStart();
}

void HomeController::selectProject(const ProjectModel& project) {
    m_picker->selectProject(project);
}

void HomeController::toggleAutoStart(const TaskModel& task) {
    m_picker->toggleAutoStart(task);
}

QCoro::Task<void> HomeController::loadStats() {
    const auto self = shared_from_this();
    co_await m_figures->loadStats();
}

QCoro::Task<void> HomeController::seedFromServer() {
    const auto self = shared_from_this();
    co_await m_figures->seedFromServer();
}

void HomeController::loadLatestScreenshot() {
    m_figures->loadLatestScreenshot();
}

} // namespace lumetra
