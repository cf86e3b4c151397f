#include "SessionApi.h"

#include "SessionListReader.h"
#include "core/utils/JsonText.h"
#include "data/models/WireFormatError.h"

namespace lumetra {

namespace {
const QString kPath = QStringLiteral("/lumetra/session/");
}

QCoro::Task<QString> SessionApi::createSession(QJsonObject body) {
    std::shared_ptr<ApiClient> client = m_client;
    const HttpResponse reply = co_await client->post(kPath, body);
    if (!reply.body.isObject()) {
        throw WireFormatError(QStringLiteral("The created session is not an object."));
    }
    const QJsonObject object = reply.body.toObject();
    for (const char* key : {"session", "session_id", "id"}) {
        if (const auto id = JsonText::toText(object.value(QLatin1StringView(key)))) {
            co_return *id;
        }
    }
    co_return QStringLiteral("null");
}

QCoro::Task<void> SessionApi::updateSession(QJsonObject body) {
    std::shared_ptr<ApiClient> client = m_client;
    co_await client->put(kPath, body);
}

QCoro::Task<QJsonArray> SessionApi::syncSessions() {
    std::shared_ptr<ApiClient> client = m_client;
    const HttpResponse reply = co_await client->get(QStringLiteral("/lumetra/session/sync/"));
    co_return SessionListReader::read(reply.body);
}

} // namespace lumetra
