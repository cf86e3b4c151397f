#pragma once

#include <QByteArray>

namespace lumetra::fake {

// One way to misbehave on a request, injected by a test through FakeServers::injectFault.
class Fault final {
public:
    enum class Kind {
        Status, // answer this status (and body) instead of handling the request
        // Close the connection without a reply. Qt's network access manager re-sends a
        // request on its own (up to twice) when this happens after a complete reply on the
        // same channel, so a single drop may never reach the caller: use Cut for a failure
        // that always does.
        Drop,
        Cut,         // send a reply head, then close before the body: one failed attempt, always
        Hang,        // keep the connection open and never answer
        Delay,       // handle the request, send the reply after delayMs
        NoSessionId, // handle a create-session but leave the id out of the reply
        Hold,        // handle the request now, send the reply when the test releases it
        LostReply,   // handle the request, then close without a byte of the reply
        Redirect,    // answer with a redirect to another address
        Endless,     // a good head, then body bytes for as long as the client reads
        Trickle,     // a good head, then one byte every delayMs of the server's clock, for ever
        Malformed,   // handle the request, answer with its status and broken JSON
        // handle the request and answer it on a kept-alive connection, then close that
        // connection when the next request arrives on it, without a byte of reply
        CloseKeepAlive,
    };

    static Fault status(int code, const QByteArray& body = {});
    static Fault drop() { return Fault(Kind::Drop); }
    static Fault cut() { return Fault(Kind::Cut); }
    static Fault hang() { return Fault(Kind::Hang); }
    static Fault delay(int ms);
    static Fault noSessionId() { return Fault(Kind::NoSessionId); }
    static Fault hold() { return Fault(Kind::Hold); }
    static Fault lostReply() { return Fault(Kind::LostReply); }
    static Fault redirect(const QByteArray& location, int code = 302);
    static Fault endless() { return Fault(Kind::Endless); }
    static Fault trickle(int intervalMs);
    static Fault malformed() { return Fault(Kind::Malformed); }
    static Fault closeKeepAlive() { return Fault(Kind::CloseKeepAlive); }

    Kind kind() const { return m_kind; }
    int statusCode() const { return m_status; }
    // The status fault's body, or the redirect's location.
    QByteArray body() const { return m_body; }
    int delayMs() const { return m_delayMs; }

private:
    explicit Fault(Kind kind)
        : m_kind(kind) {}

    Kind m_kind;
    int m_status = 0;
    QByteArray m_body;
    int m_delayMs = 0;
};

} // namespace lumetra::fake
