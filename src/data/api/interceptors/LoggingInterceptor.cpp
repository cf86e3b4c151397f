#include "LoggingInterceptor.h"

#include "core/utils/LogText.h"
#include "data/api/HttpTransport.h"

#include <QDebug>

namespace lumetra {

namespace {

void print(const QStringList& lines) {
    for (const QString& line : lines) {
        qInfo().noquote() << line;
    }
}

QString uriLine(const QUrl& url) {
    return QStringLiteral("uri: ") + url.toString();
}

// Token paths answer with the tokens themselves.
bool carriesCredentials(const RequestOptions& options) {
    return options.url().path().contains(QStringLiteral("/token/"));
}

QStringList textLines(const QString& text) {
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return normalized.split(QLatin1Char('\n'));
}

// One line, its start only: a reply can be megabytes, and its line breaks must not make lines
// that look like the agent's own.
QStringList bodyLines(const QJsonValue& body) {
    if (body.isString()) {
        const QString text = body.toString();
        return text.isEmpty() ? QStringList() : QStringList{LogText::excerpt(text)};
    }
    return {LogText::excerpt(QString::fromUtf8(HttpTransport::encodeJson(body)))};
}

} // namespace

QStringList LoggingInterceptor::requestLines(const RequestOptions& options) {
    return {QStringLiteral("*** Request ***"), uriLine(options.url()), QString()};
}

QStringList LoggingInterceptor::responseLines(const RequestOptions& options,
                                              const HttpResponse& response) {
    QStringList lines{QStringLiteral("*** Response ***"),
                      uriLine(response.url.isEmpty() ? options.url() : response.url)};
    if (carriesCredentials(options)) {
        lines << QStringLiteral("(reply text withheld: it carries credentials)");
    } else {
        lines << bodyLines(response.body);
    }
    lines << QString();
    return lines;
}

QStringList LoggingInterceptor::errorLines(const HttpError& error) {
    QStringList lines{QStringLiteral("*** Error ***"), uriLine(error.request().url())};
    for (const QString& line : textLines(error.toString())) {
        lines << LogText::excerpt(line);
    }
    if (error.response()) {
        lines << responseLines(error.request(), *error.response());
    } else {
        lines << QString();
    }
    return lines;
}

void LoggingInterceptor::onRequest(RequestOptions& options) {
    print(requestLines(options));
}

void LoggingInterceptor::onResponse(const RequestOptions& options, const HttpResponse& response) {
    print(responseLines(options, response));
}

QCoro::Task<std::optional<HttpResponse>> LoggingInterceptor::onError(HttpError error) {
    print(errorLines(error));
    co_return std::nullopt;
}

} // namespace lumetra
