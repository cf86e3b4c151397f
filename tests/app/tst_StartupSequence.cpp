#include "app/ActivationClient.h"
#include "app/ActivationServer.h"
#include "app/QuitRequest.h"
#include "app/RootNavigator.h"
#include "app/RootWindow.h"
#include "app/StartupSequence.h"
#include "core/VirtualClock.h"
#include "core/ui/NavigatorKey.h"
#include "data/database/LocalDatabase.h"
#include "platform/fake/FakeAutostartRegistrar.h"
#include "platform/fake/FakeNetworkConnectivity.h"
#include "platform/linux/XdgAutostartRegistrar.h"
#include "support/LogCapture.h"
#include "support/TestCoro.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace lumetra;
using lumetra::test::await;
using lumetra::test::LogCapture;

namespace {

enum class Launcher { Unavailable, ConfigureFails, EnableFails, FolderIsFile, EntryRefused };
enum class StoreSetup { FolderIsFile, LockedNobodyAnswers };
// Who answers a start with --quit.
enum class Peer {
    ClosingAgent,
    Nobody,
    LeftoverSocket,
    StuckAgent,
    HungAgent,
    AgentWithoutQuit,
    WrongAnswer
};

// What start-up needs around it, with every hook writing to one journal.
struct Harness {
    QTemporaryDir dir;
    QString storeFolder = dir.filePath(QStringLiteral("store"));
    VirtualClock clock;
    FakeNetworkConnectivity network;
    LocalDatabase database{storeFolder, clock};
    QStringList journal;
    QStringList presented;
    QColor presentedBackground;
    StartupHooks hooks;
    StartupSequence::AutostartFactory autostart = [this] {
        return std::make_unique<FakeAutostartRegistrar>(&journal);
    };
    std::unique_ptr<StartupSequence> sequence;

    Harness() {
        hooks.openStore = [this] {
            journal << QStringLiteral("store") + windowNote();
            return database.initialize();
        };
        hooks.setProductionEnvironment = [this] {
            journal << QStringLiteral("environment") + windowNote();
        };
        hooks.initTray = [this] {
            journal << QStringLiteral("tray") + windowNote();
            return StartupHooks::nothing();
        };
        hooks.initNotifications = [this](QString appName) {
            journal << QStringLiteral("notifications ") + appName;
            return StartupHooks::nothing();
        };
        // Wherever the tests run from, they stand for an installed agent.
        hooks.launchTarget = [] {
            return LaunchTarget::Choice{QCoreApplication::applicationFilePath(), {}};
        };
        hooks.loadPreferences = [this] { journal << QStringLiteral("preferences") + timerNote(); };
        hooks.buildServiceRegistry = [this] {
            journal << QStringLiteral("registry") + timerNote() +
                           (navigatorKey().currentContext() ? QStringLiteral(", navigator")
                                                            : QStringLiteral(", no navigator"));
        };
        hooks.checkForUpdates = [this] {
            journal << QStringLiteral("update check");
            return StartupHooks::nothing();
        };
        hooks.makeFirstScreen = [this](RootNavigator& navigator) {
            journal << QStringLiteral("first screen");
            return StartupHooks::defaultFirstScreen(navigator);
        };
        hooks.presentFailure = [this](QString message) {
            presented << message;
            presentedBackground = QApplication::palette().color(QPalette::Window);
            return StartupHooks::nothing();
        };
    }

    ~Harness() {
        sequence.reset();
        await(database.close());
    }

    StartupSequence& build() {
        sequence = std::make_unique<StartupSequence>(hooks, clock, network, autostart, storeFolder);
        return *sequence;
    }

    std::optional<int> run() { return await(build().run()); }

    QString windowNote() const {
        const RootWindow* window = sequence ? sequence->window() : nullptr;
        return window ? QStringLiteral(" (window %1x%2)").arg(window->width()).arg(window->height())
                      : QStringLiteral(" (no window)");
    }
    QString timerNote() const {
        return clock.pendingTimers() > 0 ? QStringLiteral(" (update check due)")
                                         : QStringLiteral(" (nothing due)");
    }
};

// Qt's offscreen platform reports what it cannot do; those lines are not the agent's.
QStringList agentLines(const LogCapture& log) {
    QStringList lines = log.lines();
    lines.removeIf([](const QString& line) {
        return line.startsWith(QStringLiteral("This plugin does not support"));
    });
    return lines;
}

} // namespace

Q_DECLARE_METATYPE(Launcher)
Q_DECLARE_METATYPE(StoreSetup)
Q_DECLARE_METATYPE(Peer)
Q_DECLARE_METATYPE(QuitRequest::Outcome)

class StartupSequenceTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void runsTheStepsInOrder() {
        Harness h;
        QVERIFY(!h.run().has_value());

        const QString executable = QCoreApplication::applicationFilePath();
        QCOMPARE(
            h.journal,
            (QStringList{
                QStringLiteral("store (no window)"),
                QStringLiteral("environment (no window)"),
                QStringLiteral("tray (window 1024x670)"),
                QStringLiteral("notifications Lumetra Time Tracking Agent"),
                QStringLiteral("autostart.configure Lumetra Time Tracking Agent | ") + executable,
                QStringLiteral("autostart.enable"),
                QStringLiteral("preferences (nothing due)"),
                QStringLiteral("registry (update check due), no navigator"),
                QStringLiteral("first screen"),
            }));

        RootWindow* window = h.sequence->window();
        QVERIFY(window);
        QCOMPARE(window->navigator()->currentScreen()->objectName(), QStringLiteral("firstScreen"));
        QTRY_VERIFY(window->isVisible());

        h.journal.clear();
        h.clock.advance(4'999);
        QCOMPARE(h.journal, QStringList());
        h.clock.advance(1);
        QCOMPARE(h.journal, QStringList{QStringLiteral("update check")});
    }

    void navigatorKeyFollowsTheWindow() {
        Harness h;
        QCOMPARE(navigatorKey().currentContext(), nullptr);
        QVERIFY(!h.run().has_value());
        QVERIFY(h.sequence->window());
        QCOMPARE(navigatorKey().currentContext(), h.sequence->window());
        h.sequence.reset();
        QCOMPARE(navigatorKey().currentContext(), nullptr);
    }

    void launchAtLogOnFailureIsSilent_data() {
        QTest::addColumn<Launcher>("launcher");
        QTest::newRow("no launcher") << Launcher::Unavailable;
        QTest::newRow("configure fails") << Launcher::ConfigureFails;
        QTest::newRow("enable fails") << Launcher::EnableFails;
        QTest::newRow("autostart folder is a file") << Launcher::FolderIsFile;
        QTest::newRow("autostart folder refuses the entry") << Launcher::EntryRefused;
    }
    void launchAtLogOnFailureIsSilent() {
        QFETCH(Launcher, launcher);
        Harness h;
        const QString folder = h.dir.filePath(QStringLiteral("autostart"));
        switch (launcher) {
        case Launcher::Unavailable:
            h.autostart = []() -> std::unique_ptr<AutostartRegistrar> {
                throw std::runtime_error("no launcher here");
            };
            break;
        case Launcher::ConfigureFails:
        case Launcher::EnableFails:
            h.autostart = [&h, launcher] {
                return std::make_unique<FakeAutostartRegistrar>(
                    &h.journal, launcher == Launcher::ConfigureFails
                                    ? FakeAutostartRegistrar::FailAt::Configure
                                    : FakeAutostartRegistrar::FailAt::Enable);
            };
            break;
        case Launcher::FolderIsFile: {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
            h.autostart = [folder] { return std::make_unique<XdgAutostartRegistrar>(folder); };
            break;
        }
        case Launcher::EntryRefused:
            // Root writes into read-only folders; a folder in the entry's place refuses anyone.
            QVERIFY(
                QDir().mkpath(folder + QStringLiteral("/lumetra-time-tracking-agent.desktop/x")));
            h.autostart = [folder] { return std::make_unique<XdgAutostartRegistrar>(folder); };
            break;
        }

        LogCapture log;
        QVERIFY(!h.run().has_value());
        QVERIFY(h.journal.contains(QStringLiteral("preferences (nothing due)")));
        QVERIFY(h.journal.contains(QStringLiteral("first screen")));
        QTRY_VERIFY(h.sequence->window() && h.sequence->window()->isVisible());
        QCOMPARE(agentLines(log), QStringList());
        QCOMPARE(h.presented, QStringList());
    }

    // A program that lives in a temporary mount or a folder others can write is never named
    // for the next log-on, and an entry an earlier start left is taken away.
    void unsafeProgramIsNotRegistered() {
        Harness h;
        const QString reason =
            QStringLiteral("/tmp/.mount_Ab12/usr/bin/lumetra-agent lies inside the temporary "
                           "mount /tmp/.mount_Ab12");
        h.hooks.launchTarget = [reason] { return LaunchTarget::Choice{{}, reason}; };
        LogCapture log;
        QVERIFY(!h.run().has_value());
        QStringList registered = h.journal;
        registered.removeIf(
            [](const QString& entry) { return !entry.startsWith(QStringLiteral("autostart")); });
        QCOMPARE(registered,
                 QStringList{QStringLiteral("autostart.disable Lumetra Time Tracking Agent")});
        QCOMPARE(
            agentLines(log),
            QStringList{QStringLiteral("[Startup] Launch at log-on is not registered: ") + reason});
        QVERIFY(h.journal.contains(QStringLiteral("first screen")));
        QTRY_VERIFY(h.sequence->window() && h.sequence->window()->isVisible());
    }

    void storeFailureEndsTheStart_data() {
        QTest::addColumn<StoreSetup>("setup");
        QTest::addColumn<QString>("cause");
        QTest::newRow("store folder is a file")
            << StoreSetup::FolderIsFile << QStringLiteral("could not be opened");
        QTest::newRow("locked, nobody answers")
            << StoreSetup::LockedNobodyAnswers << QStringLiteral("does not answer");
    }
    void storeFailureEndsTheStart() {
        QFETCH(StoreSetup, setup);
        QFETCH(QString, cause);
        Harness h;
        std::unique_ptr<LocalDatabase> holder;
        if (setup == StoreSetup::FolderIsFile) {
            QFile file(h.storeFolder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            // Holds the store the way a hung agent would: locked, with nobody listening.
            holder = std::make_unique<LocalDatabase>(h.storeFolder, h.clock);
            await(holder->initialize());
        }

        const std::optional<int> status = h.run();

        QVERIFY(status.has_value());
        QVERIFY(*status != 0);
        QCOMPARE(h.presented.size(), 1);
        // Shown in the agent's dark look, not the desktop's default.
        QCOMPARE(h.presentedBackground, QColor(0x0F1117));
        const QString message = h.presented.first();
        QVERIFY2(message.contains(cause), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Store folder: ") + h.storeFolder),
                 qPrintable(message));
        QCOMPARE(h.journal, QStringList{QStringLiteral("store (no window)")});
        QCOMPARE(h.sequence->window(), nullptr);
        QCOMPARE(navigatorKey().currentContext(), nullptr);
        if (holder) {
            await(holder->close());
        }
    }

    void onlyAnInstalledBuildRegistersAtLogOn_data() {
        QTest::addColumn<bool>("demoBuild");
        QTest::addColumn<QStringList>("journal");
        QTest::addColumn<QStringList>("lines");
        const QString executable = QCoreApplication::applicationFilePath();
        QTest::newRow("installed")
            << false
            << QStringList{QStringLiteral("autostart.configure Lumetra Time Tracking Agent | ") +
                               executable,
                           QStringLiteral("autostart.enable")}
            << QStringList();
        QTest::newRow("demo") << true << QStringList()
                              << QStringList{QStringLiteral(
                                     "[Startup] Demo build: launch at log-on is not registered.")};
    }
    void onlyAnInstalledBuildRegistersAtLogOn() {
        QFETCH(bool, demoBuild);
        QFETCH(QStringList, journal);
        QFETCH(QStringList, lines);
        Harness h;
        h.autostart = StartupSequence::autostartFor(demoBuild, h.autostart);

        LogCapture log;
        QVERIFY(!h.run().has_value());
        QStringList registered = h.journal;
        registered.removeIf(
            [](const QString& entry) { return !entry.startsWith(QStringLiteral("autostart")); });
        QCOMPARE(registered, journal);
        QCOMPARE(agentLines(log), lines);
        QVERIFY(h.journal.contains(QStringLiteral("first screen")));
    }

    void secondStartBringsTheRunningAgentForward() {
        Harness first;
        QVERIFY(!first.run().has_value());
        RootWindow* window = first.sequence->window();
        QTRY_VERIFY(window->isActiveWindow());
        window->showMinimized();
        QTRY_VERIFY(window->isMinimized());

        Harness second;
        second.storeFolder = first.storeFolder;
        LocalDatabase sameStore(first.storeFolder, second.clock);
        second.hooks.openStore = [&sameStore] { return sameStore.initialize(); };

        QCOMPARE(second.run().value_or(-1), 0);
        QCOMPARE(second.presented, QStringList());
        QCOMPARE(second.sequence->window(), nullptr);
        QVERIFY(window->isVisible());
        QVERIFY(!window->isMinimized());
        QTRY_VERIFY(window->isActiveWindow());
    }

    void secondStartWhileTheFirstStillOpensItsStoreHandsOver() {
        Harness first;
        QObject opening;
        // The first start holds the store and is still reading it, as with a large box.
        first.hooks.openStore = [&first, &opening]() -> QCoro::Task<void> {
            co_await first.database.initialize();
            co_await first.clock.sleep(60'000, &opening);
        };
        QCoro::Task<std::optional<int>> firstRun = first.build().run();
        QTRY_VERIFY(first.clock.pendingTimers() > 0);

        Harness second;
        second.storeFolder = first.storeFolder;
        LocalDatabase sameStore(first.storeFolder, second.clock);
        second.hooks.openStore = [&sameStore] { return sameStore.initialize(); };
        QCOMPARE(second.run().value_or(-1), 0);
        QCOMPARE(second.presented, QStringList());
        QCOMPARE(second.sequence->window(), nullptr);

        // The first goes on as if nothing happened and shows its window when it is ready.
        QCOMPARE(first.sequence->window(), nullptr);
        first.clock.advance(60'000);
        QVERIFY(!test::await(std::move(firstRun)).has_value());
        QVERIFY(first.sequence->window());
        QTRY_VERIFY(first.sequence->window()->isVisible());
    }

    void activationSocketLivesInTheUsersRuntimeFolder() {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        QVERIFY2(!runtime.isEmpty(), "needs XDG_RUNTIME_DIR: run in scripts/with-test-session.sh");
        Harness h;
        const QString name = ActivationServer::nameForStore(h.storeFolder);
        QCOMPARE(QFileInfo(name).dir().canonicalPath(), QDir(runtime).canonicalPath());
        QVERIFY(QFileInfo(name).fileName().startsWith(QStringLiteral("lumetra-agent-")));
        QVERIFY(!h.run().has_value());
        QVERIFY(QFileInfo(name).exists());
        // A name in use stays with its holder.
        ActivationServer other(h.clock);
        QCOMPARE(other.listen(name), ActivationServer::Listen::HeldByAnother);
        QVERIFY(QFileInfo(name).exists());
    }

    // A peer gets its answer to the one request line; one that sends more, or nothing, is
    // dropped instead of held. A peer that asked the agent to close is held until the agent
    // ends.
    void activationSocketDropsPeersThatDoNotAsk_data() {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("activations");
        QTest::addColumn<int>("quits");
        QTest::addColumn<bool>("held");
        const QByteArray quit(ActivationServer::kQuitRequest);
        const QByteArray quitting(ActivationServer::kQuitReply);
        QTest::newRow("request") << QByteArray(ActivationServer::kRequest)
                                 << QByteArray(ActivationServer::kReply) << 1 << 0 << false;
        QTest::newRow("quit") << quit << quitting << 0 << 1 << true;
        QTest::newRow("quit asked twice at once") << quit + quit << quitting << 0 << 1 << true;
        QTest::newRow("quit without its line end")
            << QByteArray("quit") << QByteArray() << 0 << 0 << false;
        QTest::newRow("silent") << QByteArray() << QByteArray() << 0 << 0 << false;
        QTest::newRow("endless line") << QByteArray(ActivationServer::kMaxRequestBytes * 4, 'a')
                                      << QByteArray() << 0 << 0 << false;
        QTest::newRow("other line")
            << QByteArray("open /etc/passwd\n") << QByteArray() << 0 << 0 << false;
        QTest::newRow("quit in capitals")
            << QByteArray("QUIT\n") << QByteArray() << 0 << 0 << false;
    }
    void activationSocketDropsPeersThatDoNotAsk() {
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, reply);
        QFETCH(int, activations);
        QFETCH(int, quits);
        QFETCH(bool, held);
        QTemporaryDir dir;
        VirtualClock clock(0);
        auto server = std::make_unique<ActivationServer>(clock);
        int activationCount = 0;
        int quitCount = 0;
        connect(server.get(), &ActivationServer::activationRequested, this,
                [&] { ++activationCount; });
        connect(server.get(), &ActivationServer::quitRequested, this, [&] { ++quitCount; });
        const QString name = dir.filePath(QStringLiteral("activation"));
        QCOMPARE(server->listen(name), ActivationServer::Listen::Listening);

        QLocalSocket peer;
        peer.connectToServer(name);
        QVERIFY(peer.waitForConnected(5'000));
        if (!sent.isEmpty()) {
            peer.write(sent);
            QVERIFY(peer.waitForBytesWritten(5'000));
        }
        // Let the server read what came before the silence limit passes.
        QTest::qWait(100);
        clock.advance(ActivationServer::kSilenceLimitMs);
        if (held) {
            QTRY_COMPARE(peer.bytesAvailable(), qint64(reply.size()));
            QTest::qWait(100);
            QCOMPARE(peer.state(), QLocalSocket::ConnectedState);
            // More from a held peer ends its connection, and asks nothing again.
            peer.write(ActivationServer::kQuitRequest);
            QVERIFY(peer.waitForBytesWritten(5'000));
            QTRY_COMPARE(peer.state(), QLocalSocket::UnconnectedState);
        } else {
            QTRY_COMPARE(peer.state(), QLocalSocket::UnconnectedState);
        }
        QCOMPARE(activationCount, activations);
        QCOMPARE(quitCount, quits);
        QCOMPARE(peer.readAll(), reply);
    }

    // What a start with --quit sees: the agent's answer, then the end of the connection when
    // the agent's process ends, and an exit status of 0 only when no agent is left running.
    void quitRequestWaitsForTheAgentsEnd_data() {
        QTest::addColumn<Peer>("peer");
        QTest::addColumn<QuitRequest::Outcome>("outcome");
        QTest::addColumn<int>("status");
        QTest::newRow("agent closes") << Peer::ClosingAgent << QuitRequest::Outcome::Closed << 0;
        QTest::newRow("no agent") << Peer::Nobody << QuitRequest::Outcome::NoAgent << 0;
        QTest::newRow("socket left by a crashed agent")
            << Peer::LeftoverSocket << QuitRequest::Outcome::NoAgent << 0;
        QTest::newRow("agent never ends")
            << Peer::StuckAgent << QuitRequest::Outcome::TimedOut << 1;
        QTest::newRow("agent never answers")
            << Peer::HungAgent << QuitRequest::Outcome::NoAnswer << 1;
        QTest::newRow("agent drops the request")
            << Peer::AgentWithoutQuit << QuitRequest::Outcome::Refused << 1;
        QTest::newRow("agent answers something else")
            << Peer::WrongAnswer << QuitRequest::Outcome::Refused << 1;
    }
    void quitRequestWaitsForTheAgentsEnd() {
        QFETCH(Peer, peer);
        QFETCH(QuitRequest::Outcome, outcome);
        QFETCH(int, status);
        QTemporaryDir dir;
        VirtualClock clock(0);
        const QString name = dir.filePath(QStringLiteral("activation"));
        std::unique_ptr<ActivationServer> agent;
        QLocalServer other;
        int quits = 0;
        switch (peer) {
        case Peer::ClosingAgent:
        case Peer::StuckAgent:
            agent = std::make_unique<ActivationServer>(clock);
            connect(agent.get(), &ActivationServer::quitRequested, this, [&] { ++quits; });
            QCOMPARE(agent->listen(name), ActivationServer::Listen::Listening);
            break;
        case Peer::Nobody:
            break;
        case Peer::LeftoverSocket: {
            // What a crashed agent leaves: the socket file, with nobody listening on it.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QVERIFY(fd >= 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray path = QFile::encodeName(name);
            QVERIFY(size_t(path.size()) < sizeof address.sun_path);
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
            const bool bound =
                ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
            ::close(fd);
            QVERIFY(bound);
            QVERIFY(QFileInfo::exists(name));
            break;
        }
        case Peer::HungAgent:
        case Peer::AgentWithoutQuit:
        case Peer::WrongAnswer:
            QVERIFY(other.listen(name));
            connect(&other, &QLocalServer::newConnection, this, [&other, peer] {
                QLocalSocket* socket = other.nextPendingConnection();
                if (peer == Peer::HungAgent) {
                    return;
                }
                connect(socket, &QLocalSocket::readyRead, socket, [socket, peer] {
                    if (!socket->canReadLine()) {
                        return;
                    }
                    // An agent from before --quit drops a line it does not know.
                    if (peer == Peer::AgentWithoutQuit) {
                        socket->abort();
                    } else {
                        socket->write(ActivationServer::kReply);
                    }
                });
            });
            break;
        }

        QCoro::Task<QuitRequest::Outcome> request = QuitRequest::send(name, clock);
        switch (peer) {
        case Peer::ClosingAgent:
            QTRY_COMPARE(quits, 1);
            // The agent accepted and is closing: the request waits for as long as it takes.
            QTest::qWait(100);
            clock.advance(QuitRequest::kCloseLimitMs - 1);
            QTest::qWait(100);
            QVERIFY(!request.isReady());
            agent.reset();
            break;
        case Peer::StuckAgent:
            QTRY_COMPARE(quits, 1);
            QTest::qWait(100);
            clock.advance(QuitRequest::kCloseLimitMs - 1);
            QTest::qWait(100);
            QVERIFY(!request.isReady());
            clock.advance(1);
            break;
        case Peer::HungAgent:
            QTest::qWait(100);
            clock.advance(QuitRequest::kAnswerLimitMs - 1);
            QTest::qWait(100);
            QVERIFY(!request.isReady());
            clock.advance(1);
            break;
        default:
            break;
        }
        const QuitRequest::Outcome result = test::await(std::move(request));
        QCOMPARE(result, outcome);
        QCOMPARE(quits, peer == Peer::ClosingAgent || peer == Peer::StuckAgent ? 1 : 0);
        LogCapture log;
        QCOMPARE(QuitRequest::exitStatus(result), status);
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().first().startsWith(QStringLiteral("[Quit] ")));
    }

    // The running agent hands the request to the closing sequence once, and the asking start
    // learns of the agent's end when the agent lets go of its channel.
    void quitRequestReachesTheClosingSequence() {
        Harness h;
        int quits = 0;
        h.hooks.quit = [&quits] { ++quits; };
        QVERIFY(!h.run().has_value());
        const QString name = ActivationServer::nameForStore(h.storeFolder);

        QCoro::Task<QuitRequest::Outcome> request = QuitRequest::send(name, h.clock);
        QTRY_COMPARE(quits, 1);
        QTest::qWait(100);
        QVERIFY(!request.isReady());
        QVERIFY(h.sequence->window());
        h.sequence.reset();
        QCOMPARE(test::await(std::move(request)), QuitRequest::Outcome::Closed);
        QCOMPARE(quits, 1);
    }

    void quitIsAskedForOnTheCommandLine_data() {
        QTest::addColumn<QByteArrayList>("arguments");
        QTest::addColumn<bool>("requested");
        QTest::newRow("plain start") << QByteArrayList{"lumetra-agent"} << false;
        QTest::newRow("--quit") << QByteArrayList{"lumetra-agent", "--quit"} << true;
        QTest::newRow("after another argument")
            << QByteArrayList{"lumetra-agent", "-platform", "offscreen", "--quit"} << true;
        QTest::newRow("program named --quit") << QByteArrayList{"--quit"} << false;
        QTest::newRow("--quit=now") << QByteArrayList{"lumetra-agent", "--quit=now"} << false;
    }
    void quitIsAskedForOnTheCommandLine() {
        QFETCH(QByteArrayList, arguments);
        QFETCH(bool, requested);
        std::vector<const char*> argv;
        for (const QByteArray& argument : arguments) {
            argv.push_back(argument.constData());
        }
        QCOMPARE(QuitRequest::isRequested(int(argv.size()), argv.data()), requested);
    }

    void laterStepFailureIsShown() {
        Harness h;
        h.hooks.initTray = []() -> QCoro::Task<void> {
            throw std::runtime_error("the notification area is unavailable");
            co_return;
        };

        QCOMPARE(h.run().value_or(-1), 1);
        QCOMPARE(h.presented.size(), 1);
        QVERIFY(
            h.presented.first().contains(QStringLiteral("the notification area is unavailable")));
        QCOMPARE(h.sequence->window(), nullptr);
        QVERIFY(!h.journal.contains(QStringLiteral("first screen")));
    }
};

QTEST_MAIN(StartupSequenceTest)
#include "tst_StartupSequence.moc"
