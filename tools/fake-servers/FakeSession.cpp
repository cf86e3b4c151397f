#include "FakeSession.h"

namespace lumetra::fake {

QString FakeSession::project() const {
    const QString key = QStringLiteral("project");
    return end.contains(key) ? end.value(key).toString() : start.value(key).toString();
}

QJsonObject FakeSession::toJson() const {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("start"), start},
                       {QStringLiteral("end"), end},
                       {QStringLiteral("end_count"), endCount}};
}

FakeSession FakeSession::fromJson(const QJsonObject& json) {
    FakeSession session;
    session.id = json.value(QStringLiteral("id")).toInt();
    session.start = json.value(QStringLiteral("start")).toObject();
    session.end = json.value(QStringLiteral("end")).toObject();
    session.endCount = json.value(QStringLiteral("end_count")).toInt();
    return session;
}

} // namespace lumetra::fake
