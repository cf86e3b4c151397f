// Projects, tasks and auto-start.
#include "HomeController.h"
#include "HomeControllerText.h"
#include "core/Clock.h"
#include "data/api/endpoints/ProjectsApi.h"
#include "services/preferences/Preferences.h"

#include <QDebug>

namespace lumetra {

using home::log;

void HomeController::applyProjects(const QList<ProjectModel>& list, bool* matched) {
    const std::optional<ProjectModel> previous = m_state.selectedProject;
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
    setState(change);
    *matched = match.has_value();
}

QCoro::Task<void> HomeController::loadProjects() {
    const auto self = shared_from_this();
    setState({.isLoadingProjects = true});
    std::exception_ptr failure;
    try {
        const std::shared_ptr<ProjectsApi> api = m_deps.projectsApi();
        const QList<ProjectModel> list = co_await api->getMyProjects();
        if (!m_mounted) {
            co_return;
        }
        bool matched = false;
        applyProjects(list, &matched);
        if (!matched && list.size() == 1) {
            selectProject(list.first());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return;
    }
    log(QStringLiteral("[Projects] Failed to load projects: ") + errorText(failure));
    if (m_mounted) {
        setState({});
    }
    co_await retryLoadProjects();
}

QCoro::Task<void> HomeController::retryLoadProjects() {
    qint64 delayMs = kFirstRetryDelayMs;
    for (int attempt = 1; attempt <= kProjectRetries; ++attempt) {
        co_await m_deps.clock.sleep(delayMs, this);
        if (!m_mounted) {
            co_return;
        }
        std::exception_ptr failure;
        try {
            const std::shared_ptr<ProjectsApi> api = m_deps.projectsApi();
            const QList<ProjectModel> list = co_await api->getMyProjects();
            if (!m_mounted) {
                co_return;
            }
            bool matched = false;
            applyProjects(list, &matched);
            log(QStringLiteral("[Projects] Loaded on retry %1").arg(attempt));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            if (m_mounted) {
                co_await tryAutoStart();
            }
            co_return;
        }
        log(QStringLiteral("[Projects] Retry %1/%2 failed: %3")
                .arg(attempt)
                .arg(kProjectRetries)
                .arg(errorText(failure)));
        delayMs *= 2;
    }
}

void HomeController::selectProject(const ProjectModel& project) {
    if (isTracking(m_state.trackingStatus)) {
        return;
    }
    const bool hasTasks = !project.tasks.isEmpty();
    setState({.selectedProject = project,
              .tasks = project.tasks,
              .currentTaskId =
                  hasTasks ? std::optional<QString>(QString::number(project.tasks.first().id))
                           : std::nullopt,
              .currentProjectId = project.projectId,
              .clearActiveTask = true,
              .clearCurrentTaskId = !hasTasks});
}

void HomeController::toggleAutoStart(const TaskModel& task) {
    if (m_state.autoStartTaskId == task.taskId) {
        m_deps.preferences.setAutoStartTaskId(std::nullopt);
        setState({.clearAutoStartTaskId = true});
        return;
    }
    m_deps.preferences.setAutoStartTaskId(task.taskId);
    setState({.autoStartTaskId = task.taskId});
}

QCoro::Task<void> HomeController::tryAutoStart() {
    const auto self = shared_from_this();
    const std::optional<QString> saved = m_deps.preferences.autoStartTaskId();
    if (!saved || m_state.projects.isEmpty()) {
        co_return;
    }
    if (m_mounted) {
        setState({.autoStartTaskId = saved});
    }
    const QList<ProjectModel> projects = m_state.projects;
    for (const ProjectModel& project : projects) {
        for (const TaskModel& task : project.tasks) {
            if (task.taskId == *saved) {
                selectProject(project);
                co_await startTask(task);
                co_return;
            }
        }
    }
}

} // namespace lumetra
