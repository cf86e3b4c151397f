#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <optional>

namespace lumetra {

// What a request is: the interceptors read and change it, and a re-send reuses it.
struct RequestOptions {
    QByteArray method; // "GET", "POST", "PUT"
    QString path;      // relative to the base URL, beginning with "/"
    QUrl baseUrl;
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<QJsonValue> body; // sent as JSON when present
    QVariantMap extra;              // per-request data that survives re-sends ("retryCount")

    // The base URL and the path joined as written (a base with a path keeps it); a path that is
    // already an absolute URL stands alone, as for services without a base URL.
    QUrl url() const;
    // Header names compare case-insensitively; setting one replaces it.
    void setHeader(const QByteArray& name, const QByteArray& value);
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
};

// A reply: its status, final address and body (decoded when the reply is JSON, otherwise its
// text as a string value).
struct HttpResponse {
    int status = 0;
    QUrl url;
    QJsonValue body;
};

} // namespace lumetra
