#include "HomeState.h"

namespace lumetra {

namespace {

template <class T>
void keepOrTake(T& field, const std::optional<T>& given) {
    if (given) {
        field = *given;
    }
}

template <class T>
void keepTakeOrClear(std::optional<T>& field, const std::optional<T>& given, bool clear) {
    if (clear) {
        field.reset();
    } else if (given) {
        field = given;
    }
}

} // namespace

QString trackingStatusName(TrackingStatus status) {
    switch (status) {
    case TrackingStatus::stopped:
        return QStringLiteral("stopped");
    case TrackingStatus::running:
        return QStringLiteral("running");
    case TrackingStatus::onBreak:
        return QStringLiteral("onBreak");
    case TrackingStatus::idle:
        return QStringLiteral("idle");
    }
    return QStringLiteral("stopped");
}

HomeState HomeState::copyWith(const HomeStateChange& change) const {
    HomeState next = *this;
    keepOrTake(next.trackingStatus, change.trackingStatus);
    keepOrTake(next.elapsedSeconds, change.elapsedSeconds);
    keepOrTake(next.todayTotalSeconds, change.todayTotalSeconds);
    keepOrTake(next.weekTotalSeconds, change.weekTotalSeconds);
    keepOrTake(next.idleSeconds, change.idleSeconds);
    keepOrTake(next.breakSeconds, change.breakSeconds);
    keepOrTake(next.projects, change.projects);
    keepTakeOrClear(next.selectedProject, change.selectedProject, change.clearSelectedProject);
    keepOrTake(next.tasks, change.tasks);
    keepTakeOrClear(next.activeTask, change.activeTask, change.clearActiveTask);
    keepTakeOrClear(next.currentTaskId, change.currentTaskId, change.clearCurrentTaskId);
    keepTakeOrClear(next.currentProjectId, change.currentProjectId, false);
    next.isLoading = change.isLoading;
    next.isLoadingProjects = change.isLoadingProjects;
    next.error = change.error;
    keepOrTake(next.weeklyBreakdown, change.weeklyBreakdown);
    keepTakeOrClear(next.latestScreenshotBase64, change.latestScreenshotBase64, false);
    keepTakeOrClear(next.autoStartTaskId, change.autoStartTaskId, change.clearAutoStartTaskId);
    keepTakeOrClear(next.notice, change.notice, change.clearNotice);
    return next;
}

} // namespace lumetra
