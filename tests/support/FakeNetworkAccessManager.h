#pragma once

#include "FakeReply.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QPointer>
#include <functional>

namespace lumetra::test {

// Records every request and hands its reply to the test's script instead of the network.
class FakeNetworkAccessManager final : public QNetworkAccessManager {
    Q_OBJECT

public:
    struct Sent {
        QByteArray method;
        QNetworkRequest request;
        QByteArray body;
        QPointer<FakeReply> reply;

        QUrl url() const { return request.url(); }
        QByteArray header(const QByteArray& name) const { return request.rawHeader(name); }
        bool hasHeader(const QByteArray& name) const { return request.hasRawHeader(name); }
    };
    // Called for each request with its number (from 1); a script that does nothing hangs it.
    using Script = std::function<void(FakeReply& reply, const Sent& sent, int number)>;

    explicit FakeNetworkAccessManager(QObject* parent = nullptr)
        : QNetworkAccessManager(parent) {}

    void setScript(Script script) { m_script = std::move(script); }
    const QList<Sent>& sent() const { return m_sent; }
    int count() const { return static_cast<int>(m_sent.size()); }

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;

private:
    Script m_script;
    QList<Sent> m_sent;
};

} // namespace lumetra::test
