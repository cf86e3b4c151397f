#include "ProjectPicker.h"

#include "HomeControllerText.h"
#include "core/Clock.h"
#include "data/api/endpoints/ProjectsApi.h"
#include "services/preferences/Preferences.h"

namespace lumetra {

using home::log;

ProjectPicker::ProjectPicker(ProjectPickerDependencies dependencies)
    : m_deps(std::move(dependencies)) {}

bool ProjectPicker::applyProjects(const QList<ProjectModel>& list) {
    const std::optional<ProjectModel> previous = state().selectedProject;
    std::optional<ProjectModel> match;
    if (previous) {
        for (const ProjectModel& project : list) {
            if (project == *previous) {
                match = project;
                break;
            }
        }
    }
    HomeStateChange change{.projects = list};
    if (match) {
        change.selectedProject = match;
        change.tasks = match->tasks;
    }
    change.clearSelectedProject = previous.has_value() && !match.has_value();
    m_deps.state.change(change);
    return match.has_value();
}

QCoro::Task<void> ProjectPicker::loadProjects() {
    m_deps.state.change({.isLoadingProjects = true});
    std::exception_ptr failure;
    try {
        const std::shared_ptr<ProjectsApi> api = m_deps.projectsApi();
        const QList<ProjectModel> list = co_await api->getMyProjects();
        if (!isMounted()) {
            co_return;
        }
        if (!applyProjects(list) && list.size() == 1) {
            selectProject(list.first());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return;
    }
    log(QStringLiteral("[Projects] Failed to load projects: ") + errorText(failure));
    if (isMounted()) {
        m_deps.state.change({});
    }
    co_await retryLoadProjects();
}

QCoro::Task<void> ProjectPicker::retryLoadProjects() {
    qint64 delayMs = kFirstRetryDelayMs;
    for (int attempt = 1; attempt <= kRetries; ++attempt) {
        co_await m_deps.clock.sleep(delayMs, this);
        if (!isMounted()) {
            co_return;
        }
        std::exception_ptr failure;
        try {
            const std::shared_ptr<ProjectsApi> api = m_deps.projectsApi();
            const QList<ProjectModel> list = co_await api->getMyProjects();
            if (!isMounted()) {
                co_return;
            }
            applyProjects(list);
            log(QStringLiteral("[Projects] Loaded on retry %1").arg(attempt));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            if (isMounted()) {
                co_await tryAutoStart();
            }
            co_return;
        }
        log(QStringLiteral("[Projects] Retry %1/%2 failed: %3")
                .arg(attempt)
                .arg(kRetries)
                .arg(errorText(failure)));
        delayMs *= 2;
    }
}

void ProjectPicker::selectProject(const ProjectModel& project) {
    if (isTracking(state().trackingStatus)) {
        return;
    }
    const bool hasTasks = !project.tasks.isEmpty();
    m_deps.state.change({.selectedProject = project,
                         .tasks = project.tasks,
                         .currentTaskId = hasTasks ? std::optional<QString>(
                                                         QString::number(project.tasks.first().id))
                                                   : std::nullopt,
                         .currentProjectId = project.projectId,
                         .clearActiveTask = true,
                         .clearCurrentTaskId = !hasTasks});
}

void ProjectPicker::toggleAutoStart(const TaskModel& task) {
    if (state().autoStartTaskId == task.taskId) {
        m_deps.preferences.setAutoStartTaskId(std::nullopt);
        m_deps.state.change({.clearAutoStartTaskId = true});
        return;
    }
    m_deps.preferences.setAutoStartTaskId(task.taskId);
    m_deps.state.change({.autoStartTaskId = task.taskId});
}

QCoro::Task<void> ProjectPicker::tryAutoStart() {
    const std::optional<QString> saved = m_deps.preferences.autoStartTaskId();
    if (!saved || state().projects.isEmpty()) {
        co_return;
    }
    if (isMounted()) {
        m_deps.state.change({.autoStartTaskId = saved});
    }
    const QList<ProjectModel> projects = state().projects;
    for (const ProjectModel& project : projects) {
        for (const TaskModel& task : project.tasks) {
            if (task.taskId == *saved) {
                selectProject(project);
                co_await m_deps.startTask(task);
                co_return;
            }
        }
    }
}

} // namespace lumetra
