#include "FakeAuthTransport.h"

#include <qcoro/qcorosignal.h>
#include <stdexcept>

namespace lumetra::test {

void FakeAuthTransport::reply(const QString& path, const QJsonValue& body, int status) {
    HttpResponse response;
    response.status = status;
    response.body = body;
    m_script.append({path, Outcome(std::move(response))});
}

void FakeAuthTransport::fail(const QString& path, HttpError::Kind kind, std::optional<int> status,
                             const QJsonValue& body) {
    RequestOptions request;
    request.method = "POST";
    request.path = path;
    std::optional<HttpResponse> response;
    if (status) {
        response.emplace();
        response->status = *status;
        response->body = body;
    }
    m_script.append(
        {path, Outcome(HttpError(kind, request, response, QStringLiteral("scripted failure")))});
}

QStringList FakeAuthTransport::paths() const {
    QStringList result;
    for (const Request& request : m_requests) {
        result.append(request.path);
    }
    return result;
}

QCoro::Task<HttpResponse> FakeAuthTransport::post(QString baseUrl, QString path, QJsonObject body) {
    m_requests.append(Request{baseUrl, path, body});
    if (!m_held.isNull() && m_held == path) {
        m_held = QString();
        co_await qCoro(this, &FakeAuthTransport::released);
    }
    for (qsizetype i = 0; i < m_script.size(); ++i) {
        if (m_script[i].first != path) {
            continue;
        }
        const Outcome outcome = m_script.takeAt(i).second;
        if (const auto* error = std::get_if<HttpError>(&outcome)) {
            throw *error;
        }
        co_return std::get<HttpResponse>(outcome);
    }
    throw std::logic_error("no scripted answer for " + path.toStdString());
}

} // namespace lumetra::test
