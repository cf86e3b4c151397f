#pragma once

#include "data/api/HttpError.h"
#include "features/auth/AuthTransport.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <variant>

namespace lumetra::test {

// Answers sign-in traffic from a script: per path, a queue of replies or failures, taken in
// order. Records every request. A held request waits until release(), so a test can act while
// it is out.
class FakeAuthTransport final : public QObject, public AuthTransport {
    Q_OBJECT

public:
    struct Request {
        QString baseUrl;
        QString path;
        QJsonObject body;
    };

    FakeAuthTransport() = default;
    Q_DISABLE_COPY_MOVE(FakeAuthTransport)
    ~FakeAuthTransport() override = default;

    void reply(const QString& path, const QJsonValue& body, int status = 200);
    void fail(const QString& path, HttpError::Kind kind, std::optional<int> status = std::nullopt,
              const QJsonValue& body = QJsonValue(QJsonValue::Undefined));
    // The next request to this path stays out until release().
    void hold(const QString& path) { m_held = path; }
    void release() { Q_EMIT released(); }

    QCoro::Task<HttpResponse> post(QString baseUrl, QString path, QJsonObject body) override;

    const QList<Request>& requests() const { return m_requests; }
    QStringList paths() const;

Q_SIGNALS:
    void released();

private:
    using Outcome = std::variant<HttpResponse, HttpError>;
    QList<std::pair<QString, Outcome>> m_script;
    QList<Request> m_requests;
    QString m_held;
};

} // namespace lumetra::test
