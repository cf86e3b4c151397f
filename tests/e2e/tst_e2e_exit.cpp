// The agent ended while a task runs, by the desktop (SIGTERM) and by the tray's "Exit": the
// process ends cleanly, the open work session is closed in the store and ended on the company's
// server, and every screenshot and window log taken reached the server.
#include "DayRecords.h"
#include "E2eSession.h"
#include "TrayMenuClient.h"
#include "support/BusThread.h"
#include "support/FakeStatusNotifierWatcher.h"

#include <QDBusConnectionInterface>
#include <QTest>
#include <csignal>
#include <memory>

using namespace lumetra::e2e;

namespace {
const QString kProject = QStringLiteral("Website Relaunch");
const QString kTask = QStringLiteral("Write the release notes");
// The server knows a task by its number.
const QString kTaskId = QStringLiteral("4202");
constexpr int kWindowPollSeconds = 7;
} // namespace

class EndToEndExitTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void endedWhileATaskRuns_data() {
        QTest::addColumn<bool>("fromTray");
        QTest::newRow("SIGTERM") << false;
        QTest::newRow("tray Exit") << true;
    }

    void endedWhileATaskRuns() {
        QFETCH(bool, fromTray);
        // The tray host must be there before the agent looks for one.
        std::unique_ptr<lumetra::test::BusThread> trayHost;
        lumetra::test::FakeStatusNotifierWatcher* watcher = nullptr;
        if (fromTray) {
            trayHost = std::make_unique<lumetra::test::BusThread>();
            watcher = trayHost->start<lumetra::test::FakeStatusNotifierWatcher>(
                QString::fromLatin1(lumetra::test::FakeStatusNotifierWatcher::kService),
                QString::fromLatin1(lumetra::test::FakeStatusNotifierWatcher::kPath));
            QVERIFY2(trayHost->registered(), "needs the test session's bus");
        }

        E2eSession session;
        QVERIFY2(session.begin(), qPrintable(session.error()));
        QVERIFY2(session.signIn(), qPrintable(session.error()));
        QVERIFY2(session.chooseProject(kProject), qPrintable(session.error()));
        QVERIFY2(session.startTask(kTask), qPrintable(session.error()));
        QVERIFY2(session.waitForScreenshots(1), qPrintable(session.error()));
        // The window tracker has an open record of the window in front by now.
        QVERIFY2(session.waitForClock(kWindowPollSeconds), qPrintable(session.error()));

        AgentProcess& agent = session.agent();
        if (fromTray) {
            // Other agents of the test session may register too: take this one's item.
            QDBusConnection bus = trayHost->connection();
            QString item;
            const auto ours = [&] {
                for (const QString& service : watcher->items()) {
                    if (qint64(bus.interface()->servicePid(service).value()) == agent.processId()) {
                        item = service;
                    }
                }
                return !item.isEmpty();
            };
            QTRY_VERIFY_WITH_TIMEOUT(ours(), E2eSession::kStepTimeoutMs);
            TrayMenuClient menu(bus, item);
            QVERIFY2(menu.click(QStringLiteral("Exit")), qPrintable(menu.errorText()));
        } else {
            QVERIFY(agent.signal(SIGTERM));
        }
        QVERIFY2(agent.waitForExit(E2eSession::kStepTimeoutMs), qPrintable(agent.log()));
        QVERIFY2(agent.exitedNormally() && agent.exitCode() == 0, qPrintable(agent.log()));
        QCOMPARE(agent.count(QStringLiteral("[Shutdown] ── Graceful shutdown initiated ──")), 1);
        // The tray's way in is the menu, not a signal.
        QCOMPARE(agent.count(QStringLiteral("[Shutdown] Received ")), fromTray ? 0 : 1);
        QVERIFY2(session.stopServers(), qPrintable(session.error()));
        QVERIFY2(!session.servers().log().contains(QStringLiteral("[FakeServers] malformed")),
                 qPrintable(session.servers().log()));

        const DayRecords server = DayRecords::fromServer(session.servers().state());
        const DayRecords store = DayRecords::fromStore(agent.storeFolder());
        QVERIFY2(server.problems.isEmpty(), qPrintable(server.problems.join(u'\n')));
        QVERIFY2(store.problems.isEmpty(), qPrintable(store.problems.join(u'\n')));
        // The one work session, closed on both sides.
        QCOMPARE(server.sessions.size(), 1);
        QCOMPARE(server.sessions.at(0).section(u' ', 1, 2), QStringLiteral("WORK ") + kTaskId);
        QCOMPARE(store.sessions, server.sessions);
        QVERIFY(!server.screenshots.isEmpty());
        QCOMPARE(store.screenshots, server.screenshots);
        // The window in front while the task ran, recorded when the agent closed.
        QVERIFY(!server.windowLogs.isEmpty());
        QCOMPARE(store.windowLogs, server.windowLogs);
    }
};

QTEST_MAIN(EndToEndExitTest)
#include "tst_e2e_exit.moc"
