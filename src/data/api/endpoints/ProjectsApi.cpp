#include "ProjectsApi.h"

#include "ProjectListReader.h"
#include "core/utils/ErrorText.h"
#include "core/utils/JsonText.h"
#include "core/utils/LogText.h"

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

} // namespace

QCoro::Task<QList<ProjectModel>> ProjectsApi::getMyProjects() {
    std::shared_ptr<ApiClient> client = m_client;
    qInfo().noquote() << QStringLiteral("[PROJECTS] GET ") + client->baseUrl().toString() + kPath;
    try {
        const HttpResponse reply = co_await client->get(kPath);
        qInfo().noquote() << QStringLiteral("[PROJECTS] status=%1").arg(reply.status);
        qInfo().noquote() << QStringLiteral("[PROJECTS] raw response=") +
                                 LogText::excerpt(bodyText(reply.body));
        co_return ProjectListReader::read(reply.body);
    } catch (const std::exception& e) {
        qInfo().noquote() << QStringLiteral("[PROJECTS] ERROR: ") + errorText(e);
        // No stack traces in this build: name where the failure surfaced instead.
        qInfo().noquote() << QStringLiteral("[PROJECTS] at ProjectsApi::getMyProjects");
        throw;
    }
}

} // namespace lumetra
