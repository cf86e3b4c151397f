// Prints what one rebuild of the home screen's views costs with 200 tasks in the list: the
// work the one-second clock causes while the window is shown. Run the Release build:
//   QT_QPA_PLATFORM=offscreen bench_home_screen
#include "app/Theme.h"
#include "features/home/HomeActions.h"
#include "features/home/widgets/LeftPanel.h"
#include "features/home/widgets/RightPanel.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace lumetra;

namespace {

HomeState stateWith(int taskCount, const QString& prefix) {
    HomeState s;
    ProjectModel project;
    project.projectId = QStringLiteral("301");
    project.title = QStringLiteral("Bench project");
    for (int i = 0; i < taskCount; ++i) {
        project.tasks << TaskModel{.id = i,
                                   .taskId = prefix + QString::number(1000 + i),
                                   .title = QStringLiteral("Task number %1 of the bench").arg(i),
                                   .burnedMinutes = i * 7};
    }
    s.projects = {project};
    s.selectedProject = project;
    s.tasks = project.tasks;
    s.activeTask = project.tasks.at(3);
    s.trackingStatus = TrackingStatus::running;
    s.autoStartTaskId = project.tasks.at(5).taskId;
    for (int d = 0; d < 7; ++d) {
        s.weeklyBreakdown.append({QDate(2026, 3, 4).addDays(d).toString(Qt::ISODate), d * 3000});
    }
    return s;
}

struct Figures {
    double medianUs;
    double p95Us;
    double maxUs;
};

Figures summarise(std::vector<qint64> ns) {
    std::sort(ns.begin(), ns.end());
    const auto at = [&](double q) {
        return ns.at(std::min(ns.size() - 1, static_cast<size_t>(q * ns.size()))) / 1000.0;
    };
    return {at(0.5), at(0.95), ns.back() / 1000.0};
}

void print(const char* what, const Figures& f) {
    std::printf("%-44s median %8.1f us   p95 %8.1f us   max %8.1f us\n", what, f.medianUs, f.p95Us,
                f.maxUs);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Theme::apply();
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    auto* left = new LeftPanel(HomeActions{}, &window);
    auto* right = new RightPanel(HomeActions{}, &window);
    row->addWidget(left);
    row->addWidget(right, 1);
    window.resize(1024, 622);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the window was never shown\n");
        return 1;
    }

    const auto rebuild = [&](const HomeState& s) {
        left->setState(s);
        right->setState(s);
    };
    constexpr int kRounds = 600;
    HomeState state = stateWith(200, QStringLiteral("T-"));
    QElapsedTimer timer;
    timer.start();
    rebuild(state);
    const qint64 firstNs = timer.nsecsElapsed();
    QCoreApplication::processEvents();

    // What the clock does every second: the same lists, one more second.
    std::vector<qint64> tick;
    std::vector<qint64> tickPainted;
    for (int i = 0; i < kRounds; ++i) {
        state.elapsedSeconds = i;
        state.todayTotalSeconds = 3600 + i;
        timer.restart();
        rebuild(state);
        tick.push_back(timer.nsecsElapsed());
        timer.restart();
        window.repaint();
        tickPainted.push_back(timer.nsecsElapsed() + tick.back());
    }
    // A new list of 200 tasks each time (a reload or another project): the worst case.
    std::vector<qint64> fresh;
    for (int i = 0; i < 100; ++i) {
        const HomeState other = stateWith(200, QStringLiteral("R%1-").arg(i));
        timer.restart();
        rebuild(other);
        fresh.push_back(timer.nsecsElapsed());
    }

    std::printf("home screen rebuild, 200 tasks, window 1024x670 (%d rounds)\n", kRounds);
    std::printf("%-44s %8.1f us\n", "first rebuild (builds the visible rows)", firstNs / 1000.0);
    print("rebuild per clock tick", summarise(tick));
    print("rebuild + repaint per clock tick", summarise(tickPainted));
    print("rebuild with a new list of 200 tasks", summarise(fresh));
    return 0;
}
