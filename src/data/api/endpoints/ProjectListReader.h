#pragma once

#include "data/models/ProjectModel.h"

#include <QJsonValue>
#include <QList>

namespace lumetra {

// Reads the reply of the project list. Apart from the request so the fuzz targets reach it.
class ProjectListReader final {
public:
    ProjectListReader() = delete;

    // Logs the count and one line per project; throws WireFormatError for any other shape.
    static QList<ProjectModel> read(const QJsonValue& body);
};

} // namespace lumetra
