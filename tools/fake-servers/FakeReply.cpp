#include "FakeReply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lumetra::fake {

FakeReply FakeReply::json(int status, const QJsonValue& value) {
    FakeReply reply;
    reply.status = status;
    reply.body = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                 : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    return reply;
}

FakeReply FakeReply::detail(int status, const QString& text) {
    return json(status, QJsonObject{{QStringLiteral("detail"), text}});
}

FakeReply FakeReply::raw(int status, const QByteArray& body) {
    FakeReply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

} // namespace lumetra::fake
