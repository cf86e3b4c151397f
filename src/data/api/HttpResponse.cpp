#include "HttpResponse.h"

namespace lumetra {

namespace {

bool sameName(const QByteArray& a, const QByteArray& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

QUrl RequestOptions::url() const {
    const QUrl asGiven(path);
    if (!asGiven.isRelative() || baseUrl.isEmpty()) {
        return asGiven;
    }
    QString base = baseUrl.toString();
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    const QString separator = path.startsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
    return QUrl(base + separator + path);
}

void RequestOptions::setHeader(const QByteArray& name, const QByteArray& value) {
    for (auto& [existing, existingValue] : headers) {
        if (sameName(existing, name)) {
            existingValue = value;
            return;
        }
    }
    headers.append({name, value});
}

QByteArray RequestOptions::header(const QByteArray& name) const {
    for (const auto& [existing, value] : headers) {
        if (sameName(existing, name)) {
            return value;
        }
    }
    return {};
}

bool RequestOptions::hasHeader(const QByteArray& name) const {
    for (const auto& header : headers) {
        if (sameName(header.first, name)) {
            return true;
        }
    }
    return false;
}

} // namespace lumetra
