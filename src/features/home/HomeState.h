#pragma once

#include "TrackingStatus.h"
#include "data/database/daos/SessionsDao.h"
#include "data/models/ProjectModel.h"
#include "data/models/TaskModel.h"

#include <QList>
#include <QString>
#include <optional>

namespace lumetra {

struct HomeStateChange;

// What the home screen shows, replaced whole on every change.
struct HomeState {
    TrackingStatus trackingStatus = TrackingStatus::stopped;
    qint64 elapsedSeconds = 0;
    qint64 todayTotalSeconds = 0;
    qint64 weekTotalSeconds = 0;
    qint64 idleSeconds = 0;
    qint64 breakSeconds = 0;
    QList<ProjectModel> projects;
    std::optional<ProjectModel> selectedProject;
    QList<TaskModel> tasks;
    std::optional<TaskModel> activeTask;
    std::optional<QString> currentTaskId;
    std::optional<QString> currentProjectId;
    bool isLoading = false;
    bool isLoadingProjects = false;
    std::optional<QString> error;
    SessionsDao::WeeklyBreakdown weeklyBreakdown;
    std::optional<QString> latestScreenshotBase64;
    std::optional<QString> autoStartTaskId;
    // A lasting remark about this desktop (such as idle detection being unavailable); unlike
    // the error it stays until cleared.
    std::optional<QString> notice;

    // A field not given keeps its value, except that the two loading flags fall back to false
    // and the error to none: every write that does not repeat them resets them.
    HomeState copyWith(const HomeStateChange& change) const;
};

// The fields of one write; declare them in this order in designated initialisers.
struct HomeStateChange {
    std::optional<TrackingStatus> trackingStatus = {};
    std::optional<qint64> elapsedSeconds = {};
    std::optional<qint64> todayTotalSeconds = {};
    std::optional<qint64> weekTotalSeconds = {};
    std::optional<qint64> idleSeconds = {};
    std::optional<qint64> breakSeconds = {};
    std::optional<QList<ProjectModel>> projects = {};
    std::optional<ProjectModel> selectedProject = {};
    std::optional<QList<TaskModel>> tasks = {};
    std::optional<TaskModel> activeTask = {};
    std::optional<QString> currentTaskId = {};
    std::optional<QString> currentProjectId = {};
    bool isLoading = false;
    bool isLoadingProjects = false;
    std::optional<QString> error = {};
    std::optional<SessionsDao::WeeklyBreakdown> weeklyBreakdown = {};
    std::optional<QString> latestScreenshotBase64 = {};
    std::optional<QString> autoStartTaskId = {};
    std::optional<QString> notice = {};
    bool clearSelectedProject = false;
    bool clearActiveTask = false;
    bool clearCurrentTaskId = false;
    bool clearAutoStartTaskId = false;
    bool clearNotice = false;
};

} // namespace lumetra
