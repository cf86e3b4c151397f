#pragma once

#include "HomeStateAccess.h"
#include "data/models/ProjectModel.h"
#include "data/models/TaskModel.h"

#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace lumetra {

class Clock;
class Preferences;
class ProjectsApi;

struct ProjectPickerDependencies {
    Clock& clock;
    Preferences& preferences;
    // Looked up at each call: the endpoints are rebuilt when the token changes.
    std::function<std::shared_ptr<ProjectsApi>()> projectsApi;
    HomeStateAccess state;
    // Auto-start goes through the controller's own transition.
    std::function<QCoro::Task<void>(TaskModel)> startTask;
};

// The employee's projects with their tasks: loading with retries, the selection and the
// task that starts by itself.
class ProjectPicker final : public QObject {
    Q_OBJECT

public:
    static constexpr int kRetries = 5;
    static constexpr qint64 kFirstRetryDelayMs = 5'000;

    explicit ProjectPicker(ProjectPickerDependencies dependencies);
    Q_DISABLE_COPY_MOVE(ProjectPicker)

    // The caller keeps the picker alive until these complete.
    QCoro::Task<void> loadProjects();
    QCoro::Task<void> tryAutoStart();
    void selectProject(const ProjectModel& project);
    void toggleAutoStart(const TaskModel& task);

private:
    QCoro::Task<void> retryLoadProjects();
    // Publishes the list, keeping the selection when it is still offered; true when it is.
    bool applyProjects(const QList<ProjectModel>& list);
    const HomeState& state() const { return m_deps.state.current(); }
    bool isMounted() const { return m_deps.state.isMounted(); }

    ProjectPickerDependencies m_deps;
};

} // namespace lumetra
