// The home screen's views, each fed a state directly: what they show and what they call.
#include "core/ui/Spinner.h"
#include "core/utils/PlatformUtils.h"
#include "features/home/widgets/ActionButton.h"
#include "features/home/widgets/AutoStartSwitch.h"
#include "features/home/widgets/HomePalette.h"
#include "features/home/widgets/LeftPanel.h"
#include "features/home/widgets/NoProjectSelected.h"
#include "features/home/widgets/NoticeBanner.h"
#include "features/home/widgets/PillButton.h"
#include "features/home/widgets/ProjectDropdown.h"
#include "features/home/widgets/PulsingDot.h"
#include "features/home/widgets/RefreshProjectsButton.h"
#include "features/home/widgets/RightPanel.h"
#include "features/home/widgets/ScreenshotPreview.h"
#include "features/home/widgets/SessionTimerWidget.h"
#include "features/home/widgets/SmallPulsingDot.h"
#include "features/home/widgets/StatCard.h"
#include "features/home/widgets/StatsRow.h"
#include "features/home/widgets/TaskListWidget.h"
#include "features/home/widgets/TaskRow.h"
#include "features/home/widgets/WeeklyChartWidget.h"

#include <QAccessible>
#include <QBuffer>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace lumetra;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(lumetra::TrackingStatus)

namespace {

TaskModel task(qint64 id, const QString& taskId, qint64 minutes = 0) {
    return TaskModel{.id = id,
                     .taskId = taskId,
                     .title = QStringLiteral("Task ") + taskId,
                     .burnedMinutes = minutes};
}

ProjectModel project(const QString& id, const QString& type, QList<TaskModel> tasks = {}) {
    ProjectModel p;
    p.projectId = id;
    p.title = QStringLiteral("Project ") + id;
    p.projectType = type;
    p.tasks = std::move(tasks);
    return p;
}

// Every call a view makes into the controller, as short text.
struct RecordedActions {
    QStringList calls;
    HomeActions actions() {
        return {
            .startTask =
                [this](const TaskModel& t) { calls << QStringLiteral("start ") + t.taskId; },
            .stopSession = [this] { calls << QStringLiteral("stop"); },
            .toggleBreak = [this] { calls << QStringLiteral("break"); },
            .loadProjects = [this] { calls << QStringLiteral("load"); },
            .selectProject =
                [this](const ProjectModel& p) { calls << QStringLiteral("select ") + p.projectId; },
            .toggleAutoStart =
                [this](const TaskModel& t) { calls << QStringLiteral("auto ") + t.taskId; },
        };
    }
};

QString pngBase64() {
    QImage image(40, 24, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

QAccessibleInterface* accessible(QWidget* widget) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (!iface) {
        qFatal("no accessible interface");
    }
    return iface;
}

} // namespace

class TestHomeWidgets final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void durations_data();
    void durations();
    void timerCard_data();
    void timerCard();
    void timerCardError();
    void figureCards_data();
    void figureCards();
    void breakCardTapsInEveryStatus();
    void chartAxis_data();
    void chartAxis();
    void chartDayLabelsAndTooltips();
    void preview_data();
    void preview();
    void taskRows_data();
    void taskRows();
    void rowButtonsCallTheController();
    void shortTaskId_data();
    void shortTaskId();
    void rowsAreBuiltAsTheyScrollIntoView();
    void emptyTaskList();
    void autoStartSwitch();
    void projectHints_data();
    void projectHints();
    void projectIconsAndPicking();
    void pickingHandsOnTheNewestTaskTimes();
    void rightPanelContent_data();
    void rightPanelContent();
    void refreshButton_data();
    void refreshButton();
    void noticeShowsWhileTracking_data();
    void noticeShowsWhileTracking();
};

void TestHomeWidgets::durations_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("clock");
    QTest::addColumn<QString>("card");
    QTest::newRow("zero") << qint64(0) << "00:00:00"
                          << "0h 0m";
    QTest::newRow("59 s") << qint64(59) << "00:00:59"
                          << "0h 0m";
    QTest::newRow("1 h 2 min 5 s") << qint64(3725) << "01:02:05"
                                   << "1h 2m";
    QTest::newRow("100 h") << qint64(360000) << "100:00:00"
                           << "100h 0m";
}

void TestHomeWidgets::durations() {
    QFETCH(QString, clock);
    QFETCH(QString, card);
    QFETCH(qint64, seconds);
    QCOMPARE(PlatformUtils::formatDuration(seconds), clock);
    QCOMPARE(StatsRow::fmt(seconds), card);
}

void TestHomeWidgets::timerCard_data() {
    QTest::addColumn<TrackingStatus>("status");
    QTest::addColumn<bool>("withTask");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QRgb>("color");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("button"); // "", "Stop" or "Stop Task"
    QTest::addColumn<bool>("buttonEnabled");

    using S = TrackingStatus;
    namespace p = home::palette;
    const QString hint = QStringLiteral("Select a task to start tracking");
    QTest::newRow("stopped, no task")
        << S::stopped << false << false << "STOPPED" << p::kStopped << hint << "" << false;
    QTest::newRow("running") << S::running << true << false << "WORK" << p::kWork << ""
                             << "Stop Task" << true;
    QTest::newRow("running, start in progress")
        << S::running << true << true << "WORK" << p::kWork << ""
        << "Stop Task" << false;
    QTest::newRow("running, no task") << S::running << false << false << "WORK" << p::kWork << ""
                                      << "Stop" << true;
    QTest::newRow("idle, no task") << S::idle << false << true << "IDLE" << p::kIdle << ""
                                   << "Stop" << false;
    QTest::newRow("on break") << S::onBreak << true << false << "BREAK" << p::kBreak << ""
                              << "" << false;
    QTest::newRow("idle with task") << S::idle << true << false << "IDLE" << p::kIdle << ""
                                    << "" << false;
    QTest::newRow("stopped after break")
        << S::stopped << true << false << "STOPPED" << p::kStopped << ""
        << "" << false;
}

void TestHomeWidgets::timerCard() {
    QFETCH(QString, label);
    QFETCH(QRgb, color);
    QFETCH(QString, hint);
    QFETCH(bool, buttonEnabled);
    QFETCH(TrackingStatus, status);
    QFETCH(bool, withTask);
    QFETCH(bool, loading);
    QFETCH(QString, button);
    RecordedActions recorded;
    SessionTimerWidget timer(recorded.actions().stopSession);
    timer.resize(360, 220);
    timer.show();

    HomeState state;
    state.trackingStatus = status;
    state.elapsedSeconds = 3725;
    state.todayTotalSeconds = 7200;
    state.isLoading = loading;
    if (withTask) {
        state.activeTask = task(11, QStringLiteral("T-11"));
    }
    timer.setState(state);

    QCOMPARE(timer.statusText(), label);
    QCOMPARE(SessionTimerWidget::statusColor(status).rgba(), color);
    QCOMPARE(timer.clockText(), QStringLiteral("01:02:05"));
    QCOMPARE(timer.todayText(), QStringLiteral("Work today: 02:00:00"));
    QCOMPARE(timer.chipText(), withTask ? QStringLiteral("Task T-11") : QString());
    QCOMPARE(timer.hintText(), hint);
    QCOMPARE(timer.stopButton()->isVisible(), button == QStringLiteral("Stop"));
    QCOMPARE(timer.stopTaskButton()->isVisible(), button == QStringLiteral("Stop Task"));
    PillButton* shown =
        button == QStringLiteral("Stop") ? timer.stopButton() : timer.stopTaskButton();
    if (!button.isEmpty()) {
        QCOMPARE(shown->isEnabled(), buttonEnabled);
        QCOMPARE(accessible(shown)->text(QAccessible::Name), button);
        QTest::mouseClick(shown, Qt::LeftButton);
        QCOMPARE(recorded.calls,
                 shown->isEnabled() ? QStringList{QStringLiteral("stop")} : QStringList{});
    }
}

void TestHomeWidgets::timerCardError() {
    SessionTimerWidget timer({});
    timer.show();
    HomeState state;
    state.error = QStringLiteral("Failed to start session");
    timer.setState(state);
    QCOMPARE(timer.errorText(), QStringLiteral("Failed to start session"));
    timer.setState(HomeState{});
    QCOMPARE(timer.errorText(), QString());
}

void TestHomeWidgets::figureCards_data() {
    QTest::addColumn<TrackingStatus>("status");
    QTest::addColumn<bool>("idlePulses");
    QTest::addColumn<bool>("breakHighlighted");
    QTest::addColumn<QString>("breakTip");
    using S = TrackingStatus;
    const QString start = QStringLiteral("Click to start break");
    QTest::newRow("stopped") << S::stopped << false << false << start;
    QTest::newRow("running") << S::running << false << false << start;
    QTest::newRow("idle") << S::idle << true << false << start;
    QTest::newRow("on break") << S::onBreak << false << true
                              << QStringLiteral("Click to end break");
}

void TestHomeWidgets::figureCards() {
    QFETCH(bool, idlePulses);
    QFETCH(QString, breakTip);
    QFETCH(TrackingStatus, status);
    QFETCH(bool, breakHighlighted);
    StatsRow row({});
    row.resize(360, 70);
    row.show();
    HomeState state;
    state.trackingStatus = status;
    state.todayTotalSeconds = 3725;
    state.idleSeconds = 59;
    state.breakSeconds = 7260;
    row.setState(state);

    QCOMPARE(row.workCard()->content().value, QStringLiteral("1h 2m"));
    QCOMPARE(row.idleCard()->content().value, QStringLiteral("0h 0m"));
    QCOMPARE(row.breakCard()->content().value, QStringLiteral("2h 1m"));
    QCOMPARE(row.workCard()->dot()->isVisible(), false);
    QCOMPARE(row.idleCard()->dot()->isVisible(), idlePulses);
    QCOMPARE(row.breakCard()->content().highlighted, breakHighlighted);
    QCOMPARE(row.breakCard()->dot()->isVisible(), breakHighlighted);
    QCOMPARE(row.breakCard()->toolTip(), breakTip);
    QCOMPARE(accessible(row.breakCard())->text(QAccessible::Name),
             QStringLiteral("BREAK TIME 2h 1m"));
    QCOMPARE(accessible(row.breakCard())->text(QAccessible::Description),
             row.breakCard()->toolTip());
    // A pulsing dot on screen breathes; the figures that only count do not take focus.
    if (row.idleCard()->dot()->isVisible()) {
        QVERIFY(row.idleCard()->dot()->isAnimating());
    }
    // In the first row, at its end: above the value, beside the label.
    for (StatCard* card : {row.idleCard(), row.breakCard()}) {
        const QRect dot = card->dot()->geometry();
        QVERIFY2(dot.bottom() < card->height() / 2, qPrintable(QString::number(dot.y())));
        QVERIFY(dot.right() < card->width() && dot.left() > card->width() / 2);
    }
    QCOMPARE(row.workCard()->focusPolicy(), Qt::NoFocus);
    QVERIFY(row.breakCard()->focusPolicy() & Qt::TabFocus);
}

void TestHomeWidgets::breakCardTapsInEveryStatus() {
    RecordedActions recorded;
    StatsRow row(recorded.actions());
    row.resize(360, 70);
    row.show();
    for (TrackingStatus status : {TrackingStatus::stopped, TrackingStatus::running,
                                  TrackingStatus::idle, TrackingStatus::onBreak}) {
        HomeState state;
        state.trackingStatus = status;
        row.setState(state);
        QTest::mouseClick(row.breakCard(), Qt::LeftButton);
    }
    row.breakCard()->setFocus();
    QTest::keyClick(row.breakCard(), Qt::Key_Space);
    QTest::keyClick(row.breakCard(), Qt::Key_Return);
    QTRY_COMPARE(recorded.calls.size(), 6);
    QCOMPARE(recorded.calls, QStringList(6, QStringLiteral("break")));
    QTest::mouseClick(row.workCard(), Qt::LeftButton);
    QCOMPARE(recorded.calls.size(), 6);
}

void TestHomeWidgets::chartAxis_data() {
    QTest::addColumn<QList<qint64>>("days");
    QTest::addColumn<int>("hours");
    QTest::newRow("no entries") << QList<qint64>{} << 1;
    QTest::newRow("all zero") << QList<qint64>(7, 0) << 1;
    QTest::newRow("one second") << QList<qint64>{0, 1, 0, 0, 0, 0, 0} << 1;
    QTest::newRow("exactly 3 h") << QList<qint64>{0, 0, 10800, 0, 0, 0, 0} << 3;
    QTest::newRow("2 h 10 min") << QList<qint64>{3600, 7800, 0, 0, 0, 0, 600} << 3;
    QTest::newRow("over 24 h") << QList<qint64>{0, 0, 0, 30 * 3600, 0, 0, 0} << 24;
}

void TestHomeWidgets::chartAxis() {
    QFETCH(int, hours);
    QFETCH(QList<qint64>, days);
    SessionsDao::WeeklyBreakdown week;
    for (int i = 0; i < days.size(); ++i) {
        week.append({QDate(2026, 3, 4).addDays(i).toString(Qt::ISODate), days.at(i)});
    }
    QCOMPARE(WeeklyChartWidget::axisHours(week), hours);
}

void TestHomeWidgets::chartDayLabelsAndTooltips() {
    SessionsDao::WeeklyBreakdown week;
    for (int i = 0; i < 7; ++i) {
        week.append({QDate(2026, 3, 2).addDays(i).toString(Qt::ISODate), i * 1800});
    }
    WeeklyChartWidget chart;
    chart.resize(360, 200);
    chart.setData(week, 37800);
    chart.show();
    QStringList labels;
    for (const auto& entry : week) {
        labels << WeeklyChartWidget::dayLabel(entry.first);
    }
    QCOMPARE(labels, (QStringList{u"Mon 2"_s, u"Tue 3"_s, u"Wed 4"_s, u"Thu 5"_s, u"Fri 6"_s,
                                  u"Sat 7"_s, u"Sun 8"_s}));
    QCOMPARE(WeeklyChartWidget::dayLabel(QStringLiteral("2026-12-31")), QStringLiteral("Thu 31"));
    QCOMPARE(WeeklyChartWidget::dayLabel(QStringLiteral("not a day")), QString());
    QCOMPARE(chart.totalText(), QStringLiteral("10:30:00"));
    QCOMPARE(chart.barCount(), 7);
    QCOMPARE(chart.barToolTip(3), QStringLiteral("01:30:00"));
    QCOMPARE(chart.barToolTip(7), QString());
    // Bars stand side by side from left to right, oldest first, and none overlaps the next.
    for (int i = 1; i < 7; ++i) {
        QVERIFY(chart.barSlot(i).left() > chart.barSlot(i - 1).right());
    }
    QVERIFY(accessible(&chart)
                ->text(QAccessible::Description)
                .contains(QStringLiteral("Thu 5: 01:30:00")));
}

void TestHomeWidgets::preview_data() {
    QTest::addColumn<std::optional<QString>>("base64");
    QTest::addColumn<bool>("image");
    QTest::addColumn<bool>("badge");
    QTest::newRow("none") << std::optional<QString>() << false << false;
    QTest::newRow("a thumbnail") << std::optional<QString>(pngBase64()) << true << true;
    QTest::newRow("not base64") << std::optional<QString>(QStringLiteral("@@not*base64@@")) << false
                                << false;
    QTest::newRow("base64 of no image")
        << std::optional<QString>(QString::fromLatin1(QByteArray("hello").toBase64())) << false
        << false;
}

void TestHomeWidgets::preview() {
    QFETCH(bool, image);
    QFETCH(bool, badge);
    QFETCH(std::optional<QString>, base64);
    ScreenshotPreview preview;
    preview.resize(360, 200);
    preview.setThumbnail(base64);
    preview.show();
    QCOMPARE(preview.showsImage(), image);
    QCOMPARE(preview.showsLiveBadge(), badge);
    if (preview.showsImage()) {
        QCOMPARE(preview.imageSize(), QSize(40, 24));
    }
    const QString description = accessible(&preview)->text(QAccessible::Description);
    QCOMPARE(description,
             preview.showsImage() ? QStringLiteral("LIVE") : QStringLiteral("No screenshots yet"));
}

void TestHomeWidgets::taskRows_data() {
    QTest::addColumn<TrackingStatus>("status");
    QTest::addColumn<bool>("firstActive");
    QTest::addColumn<bool>("playEnabled");
    using S = TrackingStatus;
    QTest::newRow("running") << S::running << true << false;
    QTest::newRow("on break") << S::onBreak << false << false;
    QTest::newRow("idle") << S::idle << false << true;
    QTest::newRow("stopped after break") << S::stopped << false << true;
}

void TestHomeWidgets::taskRows() {
    QFETCH(TrackingStatus, status);
    QFETCH(bool, firstActive);
    QFETCH(bool, playEnabled);
    RecordedActions recorded;
    const HomeActions actions = recorded.actions();
    TaskListWidget list({actions.startTask, actions.stopSession, actions.toggleAutoStart});
    list.resize(560, 400);
    list.show();
    list.setInput(
        {.tasks = {task(11, QStringLiteral("T-11"), 125), task(12, QStringLiteral("T-12"))},
         .activeTask = task(11, QStringLiteral("T-11"), 125),
         .trackingStatus = status,
         .autoStartTaskId = std::nullopt});
    const QList<TaskRow*> rows = list.builtRows();
    QCOMPARE(rows.size(), 2);
    TaskRow* first = rows.at(0);
    QCOMPARE(first->data().isActive, firstActive);
    QCOMPARE(first->dot()->isVisible(), firstActive);
    if (firstActive) {
        QCOMPARE(first->actionButton()->iconKind(), VectorIcon::Kind::stop);
        QCOMPARE(first->actionButton()->color().rgba(), home::palette::kStop);
        QVERIFY(first->actionButton()->isEnabled());
        QVERIFY(first->dot()->isAnimating());
    } else {
        QCOMPARE(first->actionButton()->iconKind(), VectorIcon::Kind::play);
        QCOMPARE(first->actionButton()->isEnabled(), playEnabled);
    }
    TaskRow* second = rows.at(1);
    QVERIFY(!second->data().isActive);
    QCOMPARE(second->actionButton()->iconKind(), VectorIcon::Kind::play);
    QCOMPARE(second->actionButton()->isEnabled(), playEnabled);
    QCOMPARE(first->data().task.burnedFormatted(), QStringLiteral("2h 5m"));
}

void TestHomeWidgets::rowButtonsCallTheController() {
    RecordedActions recorded;
    const HomeActions actions = recorded.actions();
    TaskListWidget list({actions.startTask, actions.stopSession, actions.toggleAutoStart});
    list.resize(560, 400);
    list.show();
    const QList<TaskModel> tasks{task(11, QStringLiteral("T-11")),
                                 task(12, QStringLiteral("T-12"))};
    list.setInput({.tasks = tasks, .trackingStatus = TrackingStatus::stopped});
    QTest::mouseClick(list.rowFor(1)->actionButton(), Qt::LeftButton);
    list.setInput(
        {.tasks = tasks, .activeTask = tasks[1], .trackingStatus = TrackingStatus::running});
    QTest::mouseClick(list.rowFor(1)->actionButton(), Qt::LeftButton);
    // Play buttons of other rows are disabled while a task runs: a tap does nothing.
    QTest::mouseClick(list.rowFor(0)->actionButton(), Qt::LeftButton);
    QTest::mouseClick(list.rowFor(0)->autoStartSwitch(), Qt::LeftButton);
    QCOMPARE(recorded.calls, (QStringList{u"start T-12"_s, u"stop"_s, u"auto T-11"_s}));
}

void TestHomeWidgets::shortTaskId_data() {
    QTest::addColumn<QString>("taskId");
    QTest::addColumn<QString>("shown");
    QTest::newRow("5 characters") << "T-123"
                                  << "T-123";
    QTest::newRow("6 characters") << "T-1234"
                                  << "T-1234";
    QTest::newRow("7 characters") << "T-12345"
                                  << "…2345";
    QTest::newRow("long") << "PROJECT-000981"
                          << "…0981";
}

void TestHomeWidgets::shortTaskId() {
    QFETCH(QString, taskId);
    QFETCH(QString, shown);
    QCOMPARE(TaskRow::shortTaskId(taskId), shown);
}

void TestHomeWidgets::rowsAreBuiltAsTheyScrollIntoView() {
    TaskListWidget list({[](const TaskModel&) {}, [] {}, [](const TaskModel&) {}});
    list.resize(560, 400);
    list.show();
    QList<TaskModel> tasks;
    for (int i = 0; i < 200; ++i) {
        tasks << task(i, QStringLiteral("T-%1").arg(i));
    }
    list.setInput({.tasks = tasks});
    const qsizetype firstBatch = list.builtRows().size();
    QVERIFY2(firstBatch > 3 && firstBatch < 15, qPrintable(QString::number(firstBatch)));
    QCOMPARE(list.builtRows().first()->index(), 0);
    QVERIFY(!list.rowFor(150));

    QScrollBar* bar = list.scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QVERIFY(list.rowFor(199));
    QCOMPARE(list.rowFor(199)->data().task.taskId, QStringLiteral("T-199"));
    QVERIFY(!list.rowFor(0));
    QVERIFY(list.builtRows().size() <= firstBatch + 1);
    QCOMPARE(list.findChildren<TaskRow*>().size(), list.builtRows().size());
}

void TestHomeWidgets::emptyTaskList() {
    TaskListWidget list({});
    list.show();
    list.setInput({});
    QVERIFY(list.showsEmptyNotice());
    QVERIFY(list.builtRows().isEmpty());
}

void TestHomeWidgets::autoStartSwitch() {
    RecordedActions recorded;
    const HomeActions actions = recorded.actions();
    TaskListWidget list({actions.startTask, actions.stopSession, actions.toggleAutoStart});
    list.resize(560, 300);
    list.show();
    const QList<TaskModel> tasks{task(11, QStringLiteral("T-11"))};
    list.setInput({.tasks = tasks, .autoStartTaskId = QStringLiteral("T-11")});
    AutoStartSwitch* sw = list.rowFor(0)->autoStartSwitch();
    QAccessibleInterface* iface = accessible(sw);
    QCOMPARE(sw->toolTip(), QStringLiteral("Auto start ON — tap to disable"));
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Auto start"));
    QCOMPARE(iface->text(QAccessible::Description),
             QStringLiteral("Auto start ON — tap to disable"));
    QVERIFY(iface->state().checkable);
    QVERIFY(iface->state().checked);

    // The tap asks the controller; the switch follows the state it publishes, not the tap.
    QTest::mouseClick(sw, Qt::LeftButton);
    QCOMPARE(recorded.calls, QStringList{QStringLiteral("auto T-11")});
    QVERIFY(sw->isOn());
    list.setInput({.tasks = tasks, .trackingStatus = TrackingStatus::onBreak});
    QVERIFY(!iface->state().checked);
    QCOMPARE(sw->toolTip(), QStringLiteral("Auto start OFF — tap to enable"));
    // It works in every status.
    QTest::mouseClick(sw, Qt::LeftButton);
    QCOMPARE(recorded.calls.size(), 2);
}

void TestHomeWidgets::projectHints_data() {
    QTest::addColumn<bool>("loading");
    QTest::addColumn<int>("projects");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("shown");
    QTest::newRow("loading") << true << 0 << false << "Loading projects…";
    QTest::newRow("loading with a list") << true << 2 << false << "Loading projects…";
    QTest::newRow("none returned") << false << 0 << false << "No projects available";
    QTest::newRow("nothing chosen") << false << 2 << false << "Select Project";
    QTest::newRow("chosen") << false << 2 << true << "Project 302";
}

void TestHomeWidgets::projectHints() {
    QFETCH(bool, loading);
    QFETCH(bool, selected);
    QFETCH(QString, shown);
    QFETCH(int, projects);
    ProjectDropdown dropdown({});
    dropdown.show();
    HomeState state;
    state.isLoadingProjects = loading;
    for (int i = 0; i < projects; ++i) {
        state.projects << project(QString::number(301 + i), QStringLiteral("TASK"));
    }
    if (selected) {
        state.selectedProject = state.projects.at(1);
    }
    dropdown.setState(state);
    const QString text =
        dropdown.currentIndex() < 0 ? dropdown.placeholderText() : dropdown.currentText();
    QCOMPARE(text, shown);
    QCOMPARE(dropdown.count(), projects);
}

void TestHomeWidgets::projectIconsAndPicking() {
    RecordedActions recorded;
    ProjectDropdown dropdown(recorded.actions());
    dropdown.show();
    HomeState state;
    state.projects = {project(QStringLiteral("301"), QStringLiteral("EXAM")),
                      project(QStringLiteral("302"), QStringLiteral("TASK"))};
    dropdown.setState(state);
    QVERIFY(dropdown.isExamEntry(0));
    QVERIFY(!dropdown.isExamEntry(1));
    QVERIFY(!dropdown.itemIcon(0).isNull());
    Q_EMIT dropdown.activated(1);
    QCOMPARE(recorded.calls, QStringList{QStringLiteral("select 302")});

    // Locked while tracking, in every tracking status.
    for (TrackingStatus status :
         {TrackingStatus::running, TrackingStatus::onBreak, TrackingStatus::idle}) {
        state.trackingStatus = status;
        dropdown.setState(state);
        QVERIFY(!dropdown.isEnabled());
    }
    state.trackingStatus = TrackingStatus::stopped;
    dropdown.setState(state);
    QVERIFY(dropdown.isEnabled());
    QCOMPARE(accessible(&dropdown)->text(QAccessible::Name), QStringLiteral("Project"));
}

// A refreshed list changes only the task times: the entries stay, but picking a project hands
// on the times of the newest list, not those it held when the entries were built.
void TestHomeWidgets::pickingHandsOnTheNewestTaskTimes() {
    std::optional<ProjectModel> picked;
    HomeActions actions;
    actions.selectProject = [&](const ProjectModel& p) { picked = p; };
    ProjectDropdown dropdown(actions);
    HomeState state;
    state.projects = {project(QStringLiteral("301"), QStringLiteral("TASK"),
                              {task(4101, QStringLiteral("T1"), 125)}),
                      project(QStringLiteral("302"), QStringLiteral("TASK"),
                              {task(4201, QStringLiteral("T2"), 10)})};
    dropdown.setState(state);
    state.projects[0].tasks[0].burnedMinutes = 132;
    dropdown.setState(state);

    Q_EMIT dropdown.activated(0);
    QVERIFY(picked);
    QCOMPARE(picked->tasks.at(0).burnedMinutes, 132);
}

void TestHomeWidgets::rightPanelContent_data() {
    QTest::addColumn<bool>("loading");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("content");
    QTest::newRow("loading") << true << true << "spinner";
    QTest::newRow("no project") << false << false << "noProjectSelected";
    QTest::newRow("tasks") << false << true << "taskList";
}

void TestHomeWidgets::rightPanelContent() {
    QFETCH(bool, loading);
    QFETCH(bool, selected);
    QFETCH(QString, content);
    RightPanel panel({});
    panel.resize(600, 500);
    panel.show();
    HomeState state;
    state.isLoadingProjects = loading;
    if (selected) {
        state.projects = {project(QStringLiteral("301"), QStringLiteral("TASK"))};
        state.selectedProject = state.projects.first();
        state.tasks = {task(11, QStringLiteral("T-11"))};
    }
    panel.setState(state);
    QCOMPARE(panel.shownContent()->objectName(), content);
    if (state.isLoadingProjects) {
        QVERIFY(panel.spinner()->isTurning());
    }
}

void TestHomeWidgets::refreshButton_data() {
    QTest::addColumn<TrackingStatus>("status");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<bool>("enabled");
    using S = TrackingStatus;
    QTest::newRow("stopped") << S::stopped << false << true;
    QTest::newRow("loading") << S::stopped << true << false;
    QTest::newRow("running") << S::running << false << false;
    QTest::newRow("idle") << S::idle << false << false;
    QTest::newRow("on break") << S::onBreak << false << false;
}

void TestHomeWidgets::refreshButton() {
    QFETCH(TrackingStatus, status);
    QFETCH(bool, enabled);
    QFETCH(bool, loading);
    RecordedActions recorded;
    RefreshProjectsButton button(recorded.actions());
    button.show();
    HomeState state;
    state.trackingStatus = status;
    state.isLoadingProjects = loading;
    button.setState(state);
    QCOMPARE(button.isEnabled(), enabled);
    QCOMPARE(button.cursor().shape(), enabled ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    QCOMPARE(button.showsSpinner(), loading);
    QCOMPARE(accessible(&button)->text(QAccessible::Name), QStringLiteral("Refresh Projects"));
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(recorded.calls, enabled ? QStringList{QStringLiteral("load")} : QStringList{});
}

void TestHomeWidgets::noticeShowsWhileTracking_data() {
    QTest::addColumn<TrackingStatus>("status");
    QTest::addColumn<bool>("notice");
    QTest::addColumn<bool>("shown");
    using S = TrackingStatus;
    QTest::newRow("running with notice") << S::running << true << true;
    QTest::newRow("idle with notice") << S::idle << true << true;
    QTest::newRow("stopped with notice") << S::stopped << true << false;
    QTest::newRow("running without notice") << S::running << false << false;
}

void TestHomeWidgets::noticeShowsWhileTracking() {
    QFETCH(TrackingStatus, status);
    QFETCH(bool, notice);
    QFETCH(bool, shown);
    LeftPanel panel({});
    panel.resize(390, 640);
    panel.show();
    HomeState state;
    state.trackingStatus = status;
    if (notice) {
        state.notice = QStringLiteral("Idle detection is unavailable on this desktop");
    }
    panel.setState(state);
    QCOMPARE(panel.notice()->isVisible(), shown);
    if (panel.notice()->isVisible()) {
        QCOMPARE(panel.notice()->text(), *state.notice);
    }
}

QTEST_MAIN(TestHomeWidgets)
#include "tst_home_widgets.moc"
