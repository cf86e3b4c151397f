#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

namespace lumetra::fake {

// What a role answers, and how it reaches the client.
struct FakeReply {
    enum class Delivery {
        Send, // the whole reply
        Drop, // not a byte: the connection closes
        Cut,  // a reply head, then the connection closes in the middle of the body
        Hang, // nothing, and the connection stays open
        Hold, // the whole reply, once the test releases it
        // the reply in ten pieces, delayMs apart
        Trickle,
        // the head announces the whole body, half of it comes, then the connection closes
        Short,
        // a head without a length, then body bytes until the client goes away
        Endless,
        // a head announcing 10000 bytes, then one byte every delayMs of the server's clock
        Drip,
        // the reply's own head, then its body one byte every delayMs of the server's clock
        DripBody,
        // the whole reply on a connection kept alive; the next request on it is not answered
        // and the connection closes
        KeepAliveThenClose,
    };

    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    Delivery delivery = Delivery::Send;
    int delayMs = 0;
    QByteArray location; // sent as "Location" when set

    static FakeReply json(int status, const QJsonValue& value);
    // The {"detail": ...} shape every API error uses.
    static FakeReply detail(int status, const QString& text);
    static FakeReply raw(int status, const QByteArray& body);
};

} // namespace lumetra::fake
