#include "ProjectListReader.h"

#include "core/utils/JsonText.h"
#include "core/utils/LogText.h"
#include "data/models/WireFormatError.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>

namespace lumetra {

QList<ProjectModel> ProjectListReader::read(const QJsonValue& body) {
    if (!body.isArray()) {
        throw WireFormatError(QStringLiteral("The project list is not a list."));
    }
    const QJsonArray list = body.toArray();
    qInfo().noquote() << QStringLiteral("[PROJECTS] project count=%1").arg(list.size());
    QList<ProjectModel> projects;
    for (const QJsonValue& element : list) {
        if (!element.isObject()) {
            throw WireFormatError(QStringLiteral("A project is not an object."));
        }
        const QJsonObject object = element.toObject();
        const QJsonValue tasks = object.value(QStringLiteral("tasks"));
        // Titles and ids are the server's: they must not end the line or start another.
        qInfo().noquote()
            << QStringLiteral("[PROJECTS]   → \"%1\" (id=%2) tasks=%3")
                   .arg(
                       LogText::excerpt(JsonText::toText(object.value(QStringLiteral("TITLE")))
                                            .value_or(QStringLiteral("null"))),
                       LogText::excerpt(JsonText::toText(object.value(QStringLiteral("PROJECT_ID")))
                                            .value_or(QStringLiteral("null"))))
                   .arg(tasks.isArray() ? tasks.toArray().size() : 0);
        projects.append(ProjectModel::fromJson(object));
    }
    return projects;
}

} // namespace lumetra
