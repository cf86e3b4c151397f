#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

namespace lumetra::fake {

// A request as it came off the socket, copied so it can outlive the connection.
struct FakeRequest {
    QString method; // "GET", "POST", "PUT", ...
    QString path;
    QString query; // without the "?"
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const {
        for (const auto& [key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0) {
                return value;
            }
        }
        return {};
    }
    // The body as a JSON object; empty when it is not one.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

} // namespace lumetra::fake
