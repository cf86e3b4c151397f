// A sign-in that the server stops accepting, over real sockets and on the real screens. A
// refused refresh token ends at the sign-in form with its reason, every record kept; the same
// employee signing in again sends what waited, once. A refresh that merely fails (a server
// error, a cut connection) keeps the home screen, and the records go once it works again.
#include "AgentFixture.h"
#include "app/HomeScreenFactory.h"
#include "app/RootNavigator.h"
#include "app/Screens.h"
#include "core/VirtualClock.h"
#include "data/database/daos/ActivitiesDao.h"
#include "data/database/daos/SessionsDao.h"
#include "data/database/daos/WindowLogsDao.h"
#include "data/database/models/ApplicationsUsedModel.h"
#include "data/database/models/EmpActivityModel.h"
#include "data/database/models/EmpSessionModel.h"
#include "fake-servers/Fault.h"
#include "features/auth/AuthController.h"
#include "features/auth/LoginScreen.h"
#include "features/home/HomeController.h"
#include "features/home/HomeControllerHandle.h"
#include "services/screenshots/FakeScreenGrabber.h"
#include "services/screenshots/ScreenshotService.h"
#include "services/sync/SyncService.h"
#include "support/FakeActiveWindowService.h"
#include "support/TestCoro.h"

#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

using namespace lumetra;
using test::Agent;
using test::await;

namespace {

const QString kExpired = QStringLiteral("Your sign-in has expired. Please sign in again.");
const QString kRefreshPath = QStringLiteral("/lumetra/token/refresh/");

qint64 morningMs() {
    return QDateTime(QDate(2026, 3, 10), QTime(9, 0)).toMSecsSinceEpoch();
}

enum class RefreshFault { refused, serverError, cutConnection };

// The agent with its window as at start: the screens on a navigator, a window in front that
// the test chooses, and a screen to grab every minute.
struct Desk {
    VirtualClock clock{morningMs()};
    std::shared_ptr<test::FakeActiveWindowService::Control> front =
        std::make_shared<test::FakeActiveWindowService::Control>();
    std::unique_ptr<Agent> agent;
    QWidget window;
    RootNavigator* navigator = new RootNavigator(&window);
    std::unique_ptr<Screens> screens;

    Desk() {
        fake::FakeServerConfig config;
        config.clock = &clock;
        agent = std::make_unique<Agent>(
            config, &clock,
            test::AgentDesktop{
                .makeActiveWindowService = [control =
                                                front]() -> std::unique_ptr<ActiveWindowService> {
                    return std::make_unique<test::FakeActiveWindowService>(control);
                },
                .makeScreenGrabber = []() -> std::unique_ptr<ScreenGrabber> {
                    return std::make_unique<test::FakeScreenGrabber>(test::patternFrame(64, 48));
                },
            });
        ServiceRegistry& registry = agent->registry;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        window.resize(1024, 670);
        screens = std::make_unique<Screens>(Screens::Dependencies{
            .navigator = *navigator,
            .clock = clock,
            .auth = registry.authController(),
            .purge = [&registry] { return registry.syncService().purge(); },
            .openUrl = [](const QUrl&) {},
            .checkForUpdates = {},
            .hasTray = [] { return true; },
            .makeHome =
                [&registry](const ShellServices& shell) {
                    return HomeScreenFactory::make(registry, shell);
                },
        });
        window.show();
    }

    ServiceRegistry& registry() { return agent->registry; }
    fake::FakeServers& servers() { return agent->servers; }
    QString screen() const { return navigator->currentScreen()->objectName(); }

    // Virtual time stands still while a request is on the wire, so real latency never looks
    // like a time-out or an expired token; a synchroniser run that waits for the disk gets a
    // moment of real time too, or its run deadline would pass in a few real milliseconds.
    bool quiet() {
        const auto noneOnTheWire = [this] {
            const auto replies = registry().network().findChildren<QNetworkReply*>();
            return std::none_of(replies.begin(), replies.end(),
                                [](QNetworkReply* r) { return r->isRunning(); });
        };
        if (!QTest::qWaitFor(noneOnTheWire, 10'000)) {
            return false;
        }
        // One that waits for the clock instead moves on with it.
        static_cast<void>(
            QTest::qWaitFor([this] { return !registry().syncService().isSyncing(); }, 200));
        return QTest::qWaitFor(noneOnTheWire, 10'000);
    }

    // Each second leaves a moment of real time for the disk and the encoder too, which run
    // beside the event loop. False when a request never finished.
    bool settle() {
        if (!quiet()) {
            return false;
        }
        QTest::qWait(1);
        return true;
    }

    // A second at a time, until `done` holds; false when it still does not after `seconds`.
    bool liveUntil(const std::function<bool()>& done, qint64 seconds) {
        for (qint64 s = 0; s < seconds; ++s) {
            if (!settle()) {
                return false;
            }
            if (done()) {
                return true;
            }
            clock.advance(1000);
        }
        return settle() && done();
    }
    bool live(qint64 seconds) {
        for (qint64 s = 0; s < seconds; ++s) {
            if (!settle()) {
                return false;
            }
            clock.advance(1000);
        }
        return settle();
    }

    bool signInThroughTheForm() {
        auto* form = qobject_cast<LoginScreen*>(navigator->currentScreen());
        if (form == nullptr) {
            return false;
        }
        form->findChild<QLineEdit*>(QStringLiteral("emailInput"))
            ->setText(QStringLiteral("demo@lumetra.test"));
        form->findChild<QLineEdit*>(QStringLiteral("passwordInput"))
            ->setText(QStringLiteral("demo-password"));
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("signInButton")),
                          Qt::LeftButton);
        return QTest::qWaitFor([this] { return screen() == QStringLiteral("homeScreen"); }, 10'000);
    }

    // What the sign-in form says, empty when it says nothing.
    QString signInMessage() const {
        auto* label = navigator->currentScreen()->findChild<QLabel*>(QStringLiteral("signInError"));
        return label != nullptr && label->isVisible() ? label->text() : QString();
    }
};

struct Local {
    std::vector<std::shared_ptr<EmpSessionModel>> sessions;
    std::vector<std::shared_ptr<EmpActivityModel>> screenshots;
    std::vector<std::shared_ptr<ApplicationsUsedModel>> windowLogs;

    explicit Local(LocalDatabase& database)
        : sessions(SessionsDao(database).box().values())
        , screenshots(ActivitiesDao(database).box().values())
        , windowLogs(WindowLogsDao(database).box().values()) {}

    int unsynced() const {
        int count = 0;
        for (const auto& s : sessions) {
            count += s->syncToServer == 0 || !s->endTimeMs ? 1 : 0;
        }
        for (const auto& a : screenshots) {
            count += a->synced == 0 ? 1 : 0;
        }
        for (const auto& w : windowLogs) {
            count += w->synced == 0 ? 1 : 0;
        }
        return count;
    }
};

} // namespace

class RevokedSignInTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void refreshThatFails_data();
    void refreshThatFails();
};

void RevokedSignInTest::refreshThatFails_data() {
    QTest::addColumn<int>("fault");
    QTest::newRow("refused: the sign-in has expired") << int(RefreshFault::refused);
    QTest::newRow("server error: no answer about the token") << int(RefreshFault::serverError);
    QTest::newRow("cut connection: no answer at all") << int(RefreshFault::cutConnection);
}

void RevokedSignInTest::refreshThatFails() {
    QFETCH(int, fault);
    const bool expires = RefreshFault(fault) == RefreshFault::refused;
    Desk d;
    QVERIFY2(d.agent->listening, qPrintable(d.servers().errorString()));
    ServiceRegistry& registry = d.registry();
    fake::FakeServers& servers = d.servers();
    // A screenshot in every minute of work.
    registry.screenshots().setTestCadence(1000);
    d.front->front = ActiveWindowInfo(QStringLiteral("editor"), QStringLiteral("notes.txt"), 4242);

    d.navigator->replaceWith(d.screens->makeSignIn());
    QVERIFY(d.signInThroughTheForm());
    {
        std::shared_ptr<HomeControllerHandle> home = registry.homeController();
        await((*home)->initialized());
        HomeController& controller = **home;
        QCOMPARE(controller.state().projects.size(), 2);
        const ProjectModel project = controller.state().projects.last();
        controller.selectProject(project);
        await(controller.startTask(project.tasks.first()));
        QCOMPARE(controller.state().trackingStatus, TrackingStatus::running);
    }
    QVERIFY(d.live(150));
    d.front->front = ActiveWindowInfo(QStringLiteral("browser"), QStringLiteral("docs"), 4343);
    QVERIFY(d.live(30));
    QCOMPARE(servers.sessions().size(), 1);
    // Both go as soon as they are stored.
    QTRY_VERIFY(!servers.activities().isEmpty());
    QTRY_VERIFY(!servers.windowLogs().isEmpty());

    servers.expireAccessTokens();
    switch (RefreshFault(fault)) {
    case RefreshFault::refused:
        servers.revokeRefreshTokens();
        break;
    case RefreshFault::serverError:
        servers.injectFault(QStringLiteral("POST"), kRefreshPath,
                            fake::Fault::status(503, R"({"detail":"Service unavailable"})"),
                            fake::FakeServers::kAlways);
        break;
    case RefreshFault::cutConnection:
        servers.injectFault(QStringLiteral("POST"), kRefreshPath, fake::Fault::cut(),
                            fake::FakeServers::kAlways);
        break;
    }
    d.front->front = ActiveWindowInfo(QStringLiteral("terminal"), QStringLiteral("make"), 4444);

    if (expires) {
        QVERIFY(d.liveUntil([&d] { return d.screen() == QStringLiteral("loginScreen"); }, 180));
        QCOMPARE(d.signInMessage(), kExpired);
        QVERIFY(!registry.authController().isLoggedIn());
        // Clock-out's way: the work session is closed here; nothing is lost, nothing new went.
        const Local kept(d.agent->database);
        QCOMPARE(kept.sessions.size(), std::size_t(1));
        QVERIFY(kept.sessions.front()->endTimeMs.has_value());
        QCOMPARE(kept.sessions.front()->syncToServer, 0);
        QCOMPARE(servers.sessions().first().endCount, 0);
        QVERIFY(kept.unsynced() > 1);
        // The form stays as long as nobody signs in, and nothing keeps asking the server.
        QVERIFY(d.live(10));
        const qsizetype requests = servers.requests().size();
        QVERIFY(d.live(300));
        QCOMPARE(d.screen(), QStringLiteral("loginScreen"));
        QCOMPARE(servers.requests().size(), requests);

        QVERIFY(d.signInThroughTheForm());
    } else {
        QVERIFY(d.live(240));
        QCOMPARE(d.screen(), QStringLiteral("homeScreen"));
        QVERIFY(registry.authController().isLoggedIn());
        QCOMPARE(registry.authController().state().error(), std::nullopt);
        QVERIFY(servers.requestCount(QStringLiteral("POST"), kRefreshPath) > 1);
        {
            std::shared_ptr<HomeControllerHandle> home = registry.homeController();
            QCOMPARE((*home)->state().trackingStatus, TrackingStatus::running);
        }
        QVERIFY(Local(d.agent->database).unsynced() > 1);
        servers.clearFaults();
        QVERIFY(d.live(150));
        std::shared_ptr<HomeControllerHandle> home = registry.homeController();
        await((*home)->stopSession());
    }

    QVERIFY(d.liveUntil([&d] { return Local(d.agent->database).unsynced() == 0; }, 300));
    QCOMPARE(d.screen(), QStringLiteral("homeScreen"));
    const Local sent(d.agent->database);
    QCOMPARE(servers.sessions().size(), qsizetype(sent.sessions.size()));
    for (const fake::FakeSession& s : servers.sessions()) {
        QCOMPARE(s.endCount, 1);
    }
    QCOMPARE(servers.activities().size(), qsizetype(sent.screenshots.size()));
    QCOMPARE(servers.windowLogs().size(), qsizetype(sent.windowLogs.size()));
    QCOMPARE(servers.duplicates(), QStringList());
    QVERIFY(servers.violations().isEmpty());
}

QTEST_MAIN(RevokedSignInTest)
#include "tst_revoked_sign_in.moc"
