#pragma once

#include "data/api/ApiClient.h"
#include "data/models/ProjectModel.h"

#include <QList>

namespace lumetra {

// The employee's projects and tasks.
class ProjectsApi final {
public:
    explicit ProjectsApi(std::shared_ptr<ApiClient> client)
        : m_client(std::move(client)) {}
    Q_DISABLE_COPY_MOVE(ProjectsApi)

    const std::shared_ptr<ApiClient>& client() const { return m_client; }

    // Logs what it received; rethrows every failure after logging it.
    QCoro::Task<QList<ProjectModel>> getMyProjects();

private:
    std::shared_ptr<ApiClient> m_client;
};

} // namespace lumetra
