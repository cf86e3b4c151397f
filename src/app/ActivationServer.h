#pragma once

#include "core/Clock.h"

#include <QLocalServer>
#include <QObject>

namespace lumetra {

// Listens for a second start of the agent on the same store, which asks this one to come to
// the front instead of opening a window of its own.
class ActivationServer final : public QObject {
    Q_OBJECT

public:
    static constexpr auto kRequest = "activate\n";
    static constexpr auto kReply = "activated\n";

    // A peer that sends more than the request's line, or nothing for this long, is dropped:
    // the socket is the user's own, but a stuck peer must not hold the agent's memory or
    // connections.
    static constexpr qint64 kMaxRequestBytes = 64;
    static constexpr qint64 kSilenceLimitMs = 5'000;

    enum class Listen { Listening, HeldByAnother, Failed };

    explicit ActivationServer(Clock& clock, QObject* parent = nullptr);
    ~ActivationServer() override;

    // Takes the name unless another start holds it. The name is guarded by a lock file beside
    // the socket, so a socket left behind by a crashed agent can be removed safely, and this
    // can run before the store is open.
    Listen listen(const QString& name);
    bool isListening() const { return m_server.isListening(); }

    // The same for every start of this user on this store folder, different for any other:
    // a socket in the user's own runtime folder, which no other local user can take first.
    // Empty when the user has no usable runtime folder.
    static QString nameForStore(const QString& storeFolder);

Q_SIGNALS:
    void activationRequested();

private:
    void acceptConnections();

    Clock& m_clock;
    QLocalServer m_server;
    int m_nameLock = -1;
};

} // namespace lumetra
