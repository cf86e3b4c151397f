#pragma once

#include "data/models/ProjectModel.h"
#include "data/models/TaskModel.h"

#include <functional>

namespace lumetra {

// The controller's operations as the home widgets call them. The screen binds them to its
// controller; each starts the operation and returns at once.
struct HomeActions {
    std::function<void(const TaskModel&)> startTask = {};
    std::function<void()> stopSession = {};
    std::function<void()> toggleBreak = {};
    std::function<void()> loadProjects = {};
    std::function<void(const ProjectModel&)> selectProject = {};
    std::function<void(const TaskModel&)> toggleAutoStart = {};
};

} // namespace lumetra
