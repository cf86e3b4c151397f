// The closing sequence on the virtual clock: what it logs, how long it waits for busy
// components and the final sync, and that it always ends by releasing the store and the window.
#include "RecordingDialogHost.h"
#include "core/VirtualClock.h"
#include "services/shutdown/ClosingDialog.h"
#include "services/shutdown/ShutdownService.h"
#include "support/LogCapture.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <stdexcept>

using namespace lumetra;
using lumetra::test::LogCapture;

namespace {

constexpr qint64 kStart = 1'700'000'000'000;

// A component for the table: busy for busyMs after the sequence starts; its stop may fail.
struct HookPlan {
    QString name;
    qint64 busyMs = 0;
    bool stopFails = false;
};

// The final sync: none (-1), or one that takes durationMs and may fail.
struct SyncPlan {
    qint64 durationMs = -1;
    bool fails = false;
};

struct Run {
    QStringList lines;
    QStringList steps;
    qint64 endedAfterMs = -1;
    int exitStatus = -1;
};

QStringList shutdownLines(const QStringList& lines) {
    QStringList kept;
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("[Shutdown] ")) &&
            !line.startsWith(QStringLiteral("[Shutdown] Registered: "))) {
            kept << line;
        }
    }
    return kept;
}

QCoro::Task<void> takeTime(VirtualClock& clock, QObject* context, qint64 ms, bool fails) {
    co_await clock.sleep(ms, context);
    if (fails) {
        throw std::runtime_error("server unreachable");
    }
}

} // namespace

Q_DECLARE_METATYPE(QList<HookPlan>)
Q_DECLARE_METATYPE(SyncPlan)

class ShutdownServiceTest final : public QObject {
    Q_OBJECT

private:
    // Runs the sequence (optionally under a budget) and drives the clock until it ended.
    Run run(const QList<HookPlan>& hooks, SyncPlan sync, int calls = 1,
            std::optional<qint64> budgetMs = std::nullopt) {
        VirtualClock clock(kStart);
        ShutdownService shutdown(clock);
        Run result;
        for (const HookPlan& hook : hooks) {
            const qint64 busyUntil = kStart + hook.busyMs;
            shutdown.registerHook(
                hook.name, [&clock, busyUntil] { return clock.nowMs() < busyUntil; },
                [&result, hook]() -> QCoro::Task<void> {
                    result.steps << QStringLiteral("stop ") + hook.name;
                    if (hook.stopFails) {
                        throw std::runtime_error("disk full");
                    }
                    co_return;
                });
        }
        QObject context;
        if (sync.durationMs >= 0) {
            shutdown.setFinalSync([&clock, &context, sync, &result] {
                result.steps << QStringLiteral("final sync");
                return takeTime(clock, &context, sync.durationMs, sync.fails);
            });
        }
        shutdown.setExitSteps({
            [&result]() -> QCoro::Task<void> {
                result.steps << QStringLiteral("release resources");
                co_return;
            },
            [&result] { result.steps << QStringLiteral("destroy window"); },
            [&result, &clock](int status) {
                result.steps << QStringLiteral("exit");
                result.exitStatus = status;
                result.endedAfterMs = clock.nowMs() - kStart;
            },
        });

        LogCapture log;
        std::vector<QCoro::Task<void>> tasks;
        for (int i = 0; i < calls; ++i) {
            tasks.push_back(shutdown.shutdown(budgetMs));
        }
        // Ten virtual minutes at most, in 50 ms steps.
        for (int step = 0; step < 12'000 && result.exitStatus < 0; ++step) {
            clock.advance(50);
        }
        result.lines = shutdownLines(log.lines());
        // A final sync that was no longer waited for still runs to its end.
        clock.advance(150'000);
        return result;
    }

private Q_SLOTS:
    void sequence_data();
    void sequence();
    void calledTwiceRunsOnce();
    void withoutHooksOrFinalSync();
    void busyHookIsWaitedForInChecks();
    void budgetGoesToStopsFirst();
    void registeringAgainReplaces();
    void closingDialogFollowsTheStatus();
    void noDialogWithoutWindow();
};

void ShutdownServiceTest::sequence_data() {
    QTest::addColumn<QList<HookPlan>>("hooks");
    QTest::addColumn<SyncPlan>("sync");
    QTest::addColumn<QStringList>("expectedInOrder");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<qint64>("minEndMs");
    QTest::addColumn<qint64>("maxEndMs");

    const QString A = QStringLiteral("SyncService");
    const QString B = QStringLiteral("ScreenshotService");
    const QString C = QStringLiteral("HomeController");
    const QStringList allSteps{QStringLiteral("stop SyncService"),
                               QStringLiteral("stop ScreenshotService"),
                               QStringLiteral("stop HomeController"),
                               QStringLiteral("final sync"),
                               QStringLiteral("release resources"),
                               QStringLiteral("destroy window"),
                               QStringLiteral("exit")};

    QTest::newRow("two busy hooks show both names")
        << QList<HookPlan>{{A, 1000}, {B, 1000}, {C, 0}} << SyncPlan{100}
        << QStringList{QStringLiteral("[Shutdown] Stopped: SyncService"),
                       QStringLiteral("[Shutdown] Stopped: ScreenshotService"),
                       QStringLiteral("[Shutdown] Stopped: HomeController"),
                       QStringLiteral("[Shutdown] Waiting for active jobs to finish…"),
                       QStringLiteral("[Shutdown] Finishing: SyncService, ScreenshotService…"),
                       QStringLiteral("[Shutdown] Waiting for: SyncService, ScreenshotService"),
                       QStringLiteral("[Shutdown] All jobs drained"),
                       QStringLiteral("[Shutdown] Syncing pending data to server…"),
                       QStringLiteral("[Shutdown] Running final sync…"),
                       QStringLiteral("[Shutdown] Final sync complete"),
                       QStringLiteral("[Shutdown] Done. Closing…"),
                       QStringLiteral("[Shutdown] ── Exiting ──")}
        << allSteps << qint64(1000 + 100 + 300) << qint64(1200 + 100 + 300);

    QTest::newRow("busy past the drain limit")
        << QList<HookPlan>{{A, 0}, {B, 60'000}, {C, 0}} << SyncPlan{0}
        << QStringList{QStringLiteral("[Shutdown] Waiting for: ScreenshotService"),
                       QStringLiteral("[Shutdown] Drain timeout — proceeding anyway"),
                       QStringLiteral("[Shutdown] Final sync complete"),
                       QStringLiteral("[Shutdown] ── Exiting ──")}
        << allSteps << qint64(30'000 + 300) << qint64(30'200 + 300);

    QTest::newRow("final sync past its limit")
        << QList<HookPlan>{{A, 0}, {B, 0}, {C, 0}} << SyncPlan{120'000}
        << QStringList{QStringLiteral("[Shutdown] All jobs drained"),
                       QStringLiteral("[Shutdown] Running final sync…"),
                       QStringLiteral("[Shutdown] Final sync timed out"),
                       QStringLiteral("[Shutdown] Final sync complete"),
                       QStringLiteral("[Shutdown] Done. Closing…"),
                       QStringLiteral("[Shutdown] ── Exiting ──")}
        << allSteps << qint64(45'000 + 300) << qint64(45'000 + 350);

    QTest::newRow("failing final sync")
        << QList<HookPlan>{{A, 0}, {B, 0}, {C, 0}} << SyncPlan{500, true}
        << QStringList{QStringLiteral("[Shutdown] Running final sync…"),
                       QStringLiteral("[Shutdown] Final sync error: server unreachable"),
                       QStringLiteral("[Shutdown] Done. Closing…"),
                       QStringLiteral("[Shutdown] ── Exiting ──")}
        << allSteps << qint64(500 + 300) << qint64(550 + 300);

    QTest::newRow("failing stop is logged and the next runs")
        << QList<HookPlan>{{A, 0}, {B, 0, true}, {C, 0}} << SyncPlan{0}
        << QStringList{QStringLiteral("[Shutdown] Stopped: SyncService"),
                       QStringLiteral("[Shutdown] Error stopping ScreenshotService: disk full"),
                       QStringLiteral("[Shutdown] Stopped: HomeController"),
                       QStringLiteral("[Shutdown] All jobs drained"),
                       QStringLiteral("[Shutdown] ── Exiting ──")}
        << allSteps << qint64(300) << qint64(350);
}

void ShutdownServiceTest::sequence() {
    QFETCH(QList<HookPlan>, hooks);
    QFETCH(SyncPlan, sync);
    QFETCH(QStringList, expectedInOrder);
    QFETCH(QStringList, steps);
    QFETCH(qint64, minEndMs);
    QFETCH(qint64, maxEndMs);

    const Run result = run(hooks, sync);
    QCOMPARE(result.exitStatus, 0);
    QCOMPARE(result.steps, steps);
    QVERIFY2(result.endedAfterMs >= minEndMs && result.endedAfterMs <= maxEndMs,
             qPrintable(QString::number(result.endedAfterMs)));
    // Each expected line appears, in this order.
    qsizetype from = 0;
    for (const QString& line : expectedInOrder) {
        const qsizetype at = result.lines.indexOf(line, from);
        QVERIFY2(at >= 0, qPrintable(line + QStringLiteral("\n in: ") +
                                     result.lines.join(QLatin1Char('\n'))));
        from = at + 1;
    }
    QCOMPARE(result.lines.count(QStringLiteral("[Shutdown] ── Graceful shutdown initiated ──")), 1);
    QCOMPARE(result.lines.last(), QStringLiteral("[Shutdown] ── Exiting ──"));
}

void ShutdownServiceTest::calledTwiceRunsOnce() {
    const Run result = run({{QStringLiteral("SyncService"), 400}}, SyncPlan{10}, 2);
    QCOMPARE(result.lines.count(QStringLiteral("[Shutdown] ── Graceful shutdown initiated ──")), 1);
    QCOMPARE(result.steps,
             (QStringList{QStringLiteral("stop SyncService"), QStringLiteral("final sync"),
                          QStringLiteral("release resources"), QStringLiteral("destroy window"),
                          QStringLiteral("exit")}));
}

void ShutdownServiceTest::withoutHooksOrFinalSync() {
    const Run result = run({}, SyncPlan{});
    QCOMPARE(result.lines, (QStringList{
                               QStringLiteral("[Shutdown] ── Graceful shutdown initiated ──"),
                               QStringLiteral("[Shutdown] Stopping background services…"),
                               QStringLiteral("[Shutdown] Waiting for active jobs to finish…"),
                               QStringLiteral("[Shutdown] All jobs drained"),
                               QStringLiteral("[Shutdown] Done. Closing…"),
                               QStringLiteral("[Shutdown] ── Exiting ──"),
                           }));
    QCOMPARE(result.endedAfterMs, qint64(300));
    QCOMPARE(result.steps, (QStringList{QStringLiteral("release resources"),
                                        QStringLiteral("destroy window"), QStringLiteral("exit")}));
}

void ShutdownServiceTest::busyHookIsWaitedForInChecks() {
    const Run result = run({{QStringLiteral("WindowTrackingService"), 2000}}, SyncPlan{});
    const int waits = result.lines.count(QStringLiteral("[Shutdown] Waiting for: "
                                                        "WindowTrackingService"));
    QVERIFY2(waits >= 9 && waits <= 11, qPrintable(QString::number(waits)));
    QCOMPARE(result.lines.count(QStringLiteral("[Shutdown] Finishing: WindowTrackingService…")),
             waits);
    QVERIFY(result.lines.contains(QStringLiteral("[Shutdown] All jobs drained")));
    QVERIFY(!result.lines.contains(QStringLiteral("[Shutdown] Drain timeout — proceeding anyway")));
    QVERIFY(result.endedAfterMs >= 2300 && result.endedAfterMs <= 2550);
}

void ShutdownServiceTest::budgetGoesToStopsFirst() {
    // The desktop grants five seconds: the stops run, the drain gives up when the budget is
    // spent, and the final sync gets what is left, here nothing.
    const Run result = run({{QStringLiteral("SyncService"), 60'000}}, SyncPlan{10'000}, 1, 5000);
    QCOMPARE(result.steps.first(), QStringLiteral("stop SyncService"));
    QVERIFY(result.lines.contains(QStringLiteral("[Shutdown] Drain timeout — proceeding anyway")));
    QVERIFY(result.lines.contains(QStringLiteral("[Shutdown] Final sync timed out")));
    QVERIFY2(result.endedAfterMs >= 5000 && result.endedAfterMs <= 5000 + 300 + 250,
             qPrintable(QString::number(result.endedAfterMs)));
}

void ShutdownServiceTest::registeringAgainReplaces() {
    VirtualClock clock(kStart);
    ShutdownService shutdown(clock);
    LogCapture log;
    const auto noStop = []() -> QCoro::Task<void> { co_return; };
    shutdown.registerHook(
        QStringLiteral("SyncService"), [] { return false; }, noStop);
    shutdown.registerHook(
        QStringLiteral("ScreenshotService"), [] { return false; }, noStop);
    shutdown.registerHook(
        QStringLiteral("SyncService"), [] { return true; }, noStop);
    QCOMPARE(shutdown.hooks().size(), size_t(2));
    QCOMPARE(shutdown.hooks().front().name, QStringLiteral("ScreenshotService"));
    QCOMPARE(shutdown.hooks().back().name, QStringLiteral("SyncService"));
    QVERIFY(shutdown.hooks().back().isBusy());
    QCOMPARE(log.count(QStringLiteral("[Shutdown] Registered: SyncService")), 2);
}

void ShutdownServiceTest::closingDialogFollowsTheStatus() {
    VirtualClock clock(kStart);
    ShutdownService shutdown(clock);
    test::RecordingDialogHost host(true);
    shutdown.setDialogHost(&host);
    bool exited = false;
    shutdown.setExitSteps({{}, {}, [&exited](int) { exited = true; }});
    shutdown.registerHook(
        QStringLiteral("SyncService"), [&clock] { return clock.nowMs() < kStart + 1000; },
        []() -> QCoro::Task<void> { co_return; });

    QCOMPARE(shutdown.status(), QStringLiteral("Preparing to close…"));
    QCoro::Task<void> sequence = shutdown.shutdown();
    QCOMPARE(host.pushed.size(), size_t(1));
    QVERIFY(!host.pushed.front().dismissible);
    auto* dialog = qobject_cast<ClosingDialog*>(host.pushed.front().dialog.data());
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->width(), ClosingDialog::kWidth);
    auto* title = dialog->findChild<QLabel*>(QStringLiteral("closingTitle"));
    auto* status = dialog->findChild<QLabel*>(QStringLiteral("closingStatus"));
    auto* note = dialog->findChild<QLabel*>(QStringLiteral("closingNote"));
    QVERIFY(title && status && note);
    QVERIFY(dialog->findChild<QWidget*>(QStringLiteral("closingProgress")) != nullptr);
    QCOMPARE(title->text(), QStringLiteral("Closing Lumetra Time Tracking Agent"));
    QCOMPARE(note->text(), QStringLiteral("Please wait — saving your tracked data."));

    clock.advance(10);
    QCOMPARE(status->text(), QStringLiteral("Finishing: SyncService…"));
    // Escape is refused: the dialog stays and the host was not asked to close it.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog, &escape);
    QVERIFY(escape.isAccepted());
    QCOMPARE(host.closes, 0);
    QVERIFY(host.pushed.front().dialog);

    for (int i = 0; i < 40 && !exited; ++i) {
        clock.advance(50);
    }
    QVERIFY(exited);
    QCOMPARE(status->text(), QStringLiteral("Done. Closing…"));
}

void ShutdownServiceTest::noDialogWithoutWindow() {
    VirtualClock clock(kStart);
    ShutdownService shutdown(clock);
    test::RecordingDialogHost host(false);
    shutdown.setDialogHost(&host);
    bool exited = false;
    shutdown.setExitSteps({{}, {}, [&exited](int) { exited = true; }});
    QCoro::Task<void> sequence = shutdown.shutdown();
    clock.advance(400);
    QVERIFY(host.pushed.empty());
    QVERIFY(exited);
}

QTEST_MAIN(ShutdownServiceTest)
#include "tst_shutdown_service.moc"
