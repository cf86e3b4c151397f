#include "HomeGallery.h"

#include "DialogGallery.h"
#include "Gallery.h"
#include "app/RootNavigator.h"
#include "app/RootWindow.h"
#include "core/VirtualClock.h"
#include "core/utils/Detached.h"
#include "data/api/ApiClient.h"
#include "data/api/endpoints/ProjectsApi.h"
#include "data/api/endpoints/SessionApi.h"
#include "data/database/LocalDatabase.h"
#include "features/home/HomeControllerHandle.h"
#include "features/home/HomeScreen.h"
#include "features/home/widgets/ClockOutDialog.h"
#include "features/home/widgets/PillButton.h"
#include "features/home/widgets/SideMenu.h"
#include "platform/IdleTimeReader.h"
#include "platform/TaskbarFlasher.h"
#include "services/notifications/NotificationService.h"
#include "services/preferences/Preferences.h"
#include "services/reporting/SessionReporter.h"
#include "services/screenshots/ScreenshotScheduler.h"
#include "services/shutdown/ShutdownService.h"
#include "services/sync/SyncRunner.h"
#include "services/window_tracking/WindowTracker.h"

#include <QBuffer>
#include <QDate>
#include <QEventLoop>
#include <QLinearGradient>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

namespace lumetra::gallery {

namespace {

// Capture and sync stand still: the pictures are of the screen, not of the engine.
class QuietSync final : public SyncRunner {
public:
    void start() override {}
    QCoro::Task<void> syncNow() override { co_return; }
};

class QuietScreenshots final : public ScreenshotScheduler {
public:
    void configure(int) override {}
    void start(const QString&, quint32, OnCaptured, const std::optional<QString>&,
               const std::optional<QString>&) override {}
    void stop() override {}
    void setServerSessionId(const std::optional<QString>&) override {}
};

class QuietWindows final : public WindowTracker {
public:
    void start(const QString&, quint32) override {}
    QCoro::Task<void> stop() override { co_return; }
};

class QuietNotifications final : public NotificationService {
public:
    void showIdleWarning() override {}
    void showIdleSessionStarted() override {}
    void showWorkResumed() override {}
};

// Nobody touches the keyboard in a picture.
class QuietIdle final : public IdleTimeReader {
public:
    QCoro::Task<void> initialise() override { co_return; }
    QCoro::Task<qint64> idleMilliseconds() override { co_return 0; }
};

class QuietTaskbar final : public TaskbarFlasher {
public:
    void flash(bool) override {}
};

QCoro::Task<QString> sampleDeviceId() {
    co_return QStringLiteral("8f3c2a91d04b7e65c1a9f0e2b3d4c5a6e7f8091a2b3c4d5e6f708192a3b4c5d6");
}

QCoro::Task<void> finish(QCoro::Task<void> task, bool& done, QEventLoop& loop) {
    co_await std::move(task);
    done = true;
    loop.quit();
}

// The gallery is a tool that runs one step after another, so it may wait in a local loop.
void runToEnd(QCoro::Task<void> task) {
    QEventLoop loop;
    bool done = false;
    auto runner = finish(std::move(task), done, loop);
    if (!done) {
        loop.exec();
    }
}

// Start-up meets a server that is not there; its retries wait on the gallery's clock, so
// time is moved on until it has given up.
void runWithClock(QCoro::Task<void> task, VirtualClock& clock) {
    QEventLoop loop;
    bool done = false;
    auto runner = finish(std::move(task), done, loop);
    for (int i = 0; !done && i < 3'000; ++i) {
        clock.advance(1'000);
        QTest::qWait(1);
    }
}

TaskModel task(qint64 id, const QString& taskId, const QString& title, qint64 minutes) {
    return TaskModel{.id = id, .taskId = taskId, .title = title, .burnedMinutes = minutes};
}

QList<ProjectModel> sampleProjects() {
    ProjectModel website;
    website.projectId = QStringLiteral("301");
    website.title = QStringLiteral("Website relaunch");
    website.tasks = {
        task(11, QStringLiteral("WEB-1"), QStringLiteral("Landing page layout"), 125),
        task(12, QStringLiteral("WEB-2"), QStringLiteral("Contact form validation"), 48),
        task(13, QStringLiteral("WEB-1042"), QStringLiteral("Accessibility review of the checkout"),
             310),
        task(14, QStringLiteral("WEB-1043"), QStringLiteral("Image compression pipeline"), 0),
        task(15, QStringLiteral("WEB-7"), QStringLiteral("Newsletter sign-up"), 95),
        task(16, QStringLiteral("WEB-8"), QStringLiteral("Cookie banner texts"), 20),
        task(17, QStringLiteral("WEB-1100"), QStringLiteral("Performance budget"), 12),
        task(18, QStringLiteral("WEB-9"), QStringLiteral("Footer links"), 5),
        task(19, QStringLiteral("WEB-10"), QStringLiteral("Search results page"), 240),
        task(20, QStringLiteral("WEB-11"), QStringLiteral("Release notes"), 30),
    };
    ProjectModel exam;
    exam.projectId = QStringLiteral("302");
    exam.title = QStringLiteral("Security certification");
    exam.projectType = QStringLiteral("EXAM");
    return {website, exam};
}

SessionsDao::WeeklyBreakdown sampleWeek() {
    const qint64 seconds[] = {6 * 3600 + 1200, 7 * 3600 + 300, 5 * 3600 + 2400,
                              8 * 3600,        3 * 3600 + 900, 0,
                              2 * 3600 + 600};
    SessionsDao::WeeklyBreakdown week;
    const QDate today(2026, 3, 10);
    for (int i = 0; i < 7; ++i) {
        week.append({today.addDays(i - 6).toString(Qt::ISODate), seconds[i]});
    }
    return week;
}

// A made-up desktop: a few windows on a gradient, small like the stored thumbnails.
QString sampleThumbnail() {
    QImage image(480, 270, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 480, 270);
    sky.setColorAt(0, QColor(0x23, 0x3B, 0x6E));
    sky.setColorAt(1, QColor(0x6B, 0x3F, 0x8E));
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor panes[] = {QColor(0xF4, 0xF5, 0xF7), QColor(0x1E, 0x1E, 0x2E),
                            QColor(0xFF, 0xFF, 0xFF)};
    const QRect rects[] = {QRect(24, 20, 250, 170), QRect(200, 70, 240, 160),
                           QRect(60, 150, 150, 90)};
    for (int i = 0; i < 3; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(panes[i]);
        p.drawRoundedRect(rects[i], 6, 6);
        p.setBrush(QColor(0x6C, 0x63, 0xFF));
        p.drawRect(QRect(rects[i].left(), rects[i].top(), rects[i].width(), 14));
        p.setBrush(i == 1 ? QColor(0x48, 0xBB, 0x78) : QColor(0xC8, 0xCC, 0xD8));
        for (int line = 0; line < 5; ++line) {
            p.drawRect(QRect(rects[i].left() + 12, rects[i].top() + 26 + line * 16,
                             rects[i].width() * (60 + line * 7 % 30) / 100, 6));
        }
    }
    p.fillRect(QRect(0, 256, 480, 14), QColor(0x11, 0x13, 0x1A));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

HomeState baseState() {
    HomeState s;
    s.projects = sampleProjects();
    s.selectedProject = s.projects.first();
    s.tasks = s.projects.first().tasks;
    s.weeklyBreakdown = sampleWeek();
    for (const auto& day : s.weeklyBreakdown) {
        s.weekTotalSeconds += day.second;
    }
    s.todayTotalSeconds = 2 * 3600 + 600;
    s.idleSeconds = 7 * 60;
    s.breakSeconds = 25 * 60;
    s.autoStartTaskId = QStringLiteral("WEB-2");
    return s;
}

} // namespace

bool shootHomeScreens(Gallery& gallery) {
    QTemporaryDir dir;
    VirtualClock clock(QDateTime(QDate(2026, 3, 10), QTime(11, 30)).toMSecsSinceEpoch());
    LocalDatabase database(dir.filePath(QStringLiteral("store")), clock);
    runToEnd(database.initialize());
    Preferences preferences(dir.filePath(QStringLiteral("prefs.ini")));
    QNetworkAccessManager network;
    // Nothing listens there: the controller's start-up fails fast and waits on the
    // standing clock; the pictures then show the states set below.
    auto client = ApiClient::create(
        QStringLiteral("gallery"), std::nullopt,
        []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, network, clock,
        QUrl(QStringLiteral("http://127.0.0.1:9")));
    QuietSync sync;
    QuietScreenshots screenshots;
    QuietWindows windows;
    QuietNotifications notifications;
    QuietTaskbar taskbar;
    ShutdownService shutdown;
    SessionReporter reporter{database, [client] { return std::make_shared<SessionApi>(client); },
                             [] { return std::optional<QString>(QStringLiteral("1001")); }};
    std::shared_ptr<HomeController> controller = HomeController::create({
        .clock = clock,
        .database = database,
        .preferences = preferences,
        .employeeId = [] { return std::optional<QString>(QStringLiteral("1001")); },
        .sessionApi = [client] { return std::make_shared<SessionApi>(client); },
        .projectsApi = [client] { return std::make_shared<ProjectsApi>(client); },
        .sync = sync,
        .reporter = reporter,
        .screenshots = screenshots,
        .windowTracker = windows,
        .makeIdleReader = []() -> std::unique_ptr<IdleTimeReader> {
            return std::make_unique<QuietIdle>();
        },
        .notifications = notifications,
        .taskbar = taskbar,
        .shutdown = shutdown,
        .cachedCity = [] { return std::optional<QString>(); },
        .fetchCity = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
    });
    runWithClock(controller->initialized(), clock);
    controller->dispose();

    bool ok = true;
    {
        RootWindow window;
        RootNavigator& navigator = *window.navigator();
        auto* screen = new HomeScreen(
            {
                .controller = std::make_shared<HomeControllerHandle>(controller),
                .clock = clock,
                .dialogs = navigator,
                .identity =
                    [] {
                        return HomeIdentity{.hasUser = true,
                                            .fullName = QStringLiteral("Dana Demo"),
                                            .email = QStringLiteral("dana.demo@example.com"),
                                            .companyName = QStringLiteral("Example Works Ltd."),
                                            .employeeId = QStringLiteral("1001")};
                    },
                .deviceId = [] { return sampleDeviceId(); },
                .logout = []() -> QCoro::Task<void> { co_return; },
                .showSignIn = [] {},
                .checkForUpdates = [] {},
                .openUrl = [](const QUrl&) {},
                .hasTray = [] { return true; },
                .webSiteUrl = QStringLiteral("https://www.example.com"),
            },
            nullptr);
        navigator.replaceWith(screen);

        const auto shot = [&](const QString& name, const HomeState& state) {
            screen->render(state);
            ok = gallery.shoot(window, name) && ok;
        };

        HomeState stopped = baseState();
        shot(QStringLiteral("home-stopped"), stopped);

        HomeState running = baseState();
        running.trackingStatus = TrackingStatus::running;
        running.activeTask = running.tasks.at(2);
        running.currentTaskId = QStringLiteral("13");
        running.elapsedSeconds = 47 * 60 + 12;
        running.todayTotalSeconds += running.elapsedSeconds;
        running.latestScreenshotBase64 = sampleThumbnail();
        shot(QStringLiteral("home-running"), running);

        HomeState onBreak = running;
        onBreak.trackingStatus = TrackingStatus::onBreak;
        onBreak.elapsedSeconds = 4 * 60 + 30;
        onBreak.breakSeconds += onBreak.elapsedSeconds;
        shot(QStringLiteral("home-break"), onBreak);

        HomeState idleState = running;
        idleState.trackingStatus = TrackingStatus::idle;
        idleState.elapsedSeconds = 6 * 60 + 2;
        idleState.idleSeconds += idleState.elapsedSeconds;
        shot(QStringLiteral("home-idle"), idleState);

        HomeState noProject = baseState();
        noProject.selectedProject.reset();
        noProject.tasks.clear();
        shot(QStringLiteral("home-no-project"), noProject);

        HomeState loading = baseState();
        loading.projects.clear();
        loading.selectedProject.reset();
        loading.tasks.clear();
        loading.isLoadingProjects = true;
        shot(QStringLiteral("home-loading"), loading);

        HomeState error = baseState();
        error.error = QStringLiteral("Could not start the session. It will be sent when the "
                                     "server is reachable.");
        shot(QStringLiteral("home-error"), error);

        HomeState notice = running;
        notice.notice = QStringLiteral("Idle detection is unavailable on this desktop");
        shot(QStringLiteral("home-notice"), notice);

        screen->render(running);
        screen->openMenu();
        ok = gallery.shoot(window, QStringLiteral("home-side-menu")) && ok;
        screen->sideMenu()->close();
        QTest::qWait(300);

        runDetached(screen->handleClockOut(), QStringLiteral("clock-out"));
        ok = gallery.shoot(window, QStringLiteral("home-clock-out-dialog")) && ok;
        // Answered as a person would, so the waiting clock-out ends.
        if (auto* question = window.findChild<ClockOutDialog*>()) {
            question->cancelButton()->click();
        }
        QTest::qWait(50);

        screen->render(running);
        ok = shootDialogs(gallery, window, navigator) && ok;
    }
    controller.reset();
    runToEnd(database.close());
    return ok;
}

} // namespace lumetra::gallery
