#include "ProjectsApi.h"

#include "core/utils/JsonText.h"
#include "data/models/WireFormatError.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

namespace lumetra {

namespace {

const QString kPath = QStringLiteral("/lumetra/my-tasks/");

QString bodyText(const QJsonValue& body) {
    if (body.isArray()) {
        return QString::fromUtf8(QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact));
    }
    if (body.isObject()) {
        return QString::fromUtf8(QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact));
    }
    return JsonText::toText(body).value_or(QStringLiteral("null"));
}

QList<ProjectModel> readProjects(const QJsonValue& body) {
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
        qInfo().noquote() << QStringLiteral("[PROJECTS]   → \"%1\" (id=%2) tasks=%3")
                                 .arg(JsonText::toText(object.value(QStringLiteral("TITLE")))
                                          .value_or(QStringLiteral("null")),
                                      JsonText::toText(object.value(QStringLiteral("PROJECT_ID")))
                                          .value_or(QStringLiteral("null")))
                                 .arg(tasks.isArray() ? tasks.toArray().size() : 0);
        projects.append(ProjectModel::fromJson(object));
    }
    return projects;
}

} // namespace

QCoro::Task<QList<ProjectModel>> ProjectsApi::getMyProjects() {
    std::shared_ptr<ApiClient> client = m_client;
    qInfo().noquote() << QStringLiteral("[PROJECTS] GET ") + client->baseUrl().toString() + kPath;
    try {
        const HttpResponse reply = co_await client->get(kPath);
        qInfo().noquote() << QStringLiteral("[PROJECTS] status=%1").arg(reply.status);
        qInfo().noquote() << QStringLiteral("[PROJECTS] raw response=") + bodyText(reply.body);
        co_return readProjects(reply.body);
    } catch (const std::exception& e) {
        qInfo().noquote() << QStringLiteral("[PROJECTS] ERROR: ") + QString::fromUtf8(e.what());
        // No stack traces in this build: name where the failure surfaced instead.
        qInfo().noquote() << QStringLiteral("[PROJECTS] at ProjectsApi::getMyProjects");
        throw;
    }
}

} // namespace lumetra
