#pragma once

#include "core/Clock.h"

#include <QLocalServer>
#include <QObject>
#include <memory>

class QLocalSocket;

namespace lumetra {

class ActivationNameLock;

// Listens for a later start of the agent on the same store, which asks this one either to come
// to the front instead of opening a window of its own, or to close (the installer's way of
// closing the agent before it replaces its files).
class ActivationServer final : public QObject {
    Q_OBJECT

public:
    static constexpr auto kRequest = "activate\n";
    static constexpr auto kReply = "activated\n";
    // Answered at once; the connection then stays open until this process ends, which is how
    // the asking start learns that the agent has finished closing.
    static constexpr auto kQuitRequest = "quit\n";
    static constexpr auto kQuitReply = "quitting\n";

    // A peer that sends more than the request's line, or nothing for this long, is dropped:
    // the socket is the user's own, but a stuck peer must not hold the agent's memory or
    // connections.
    static constexpr qint64 kMaxRequestBytes = 64;
    static constexpr qint64 kSilenceLimitMs = 5'000;

    enum class Listen { Listening, HeldByAnother, Failed };

    explicit ActivationServer(Clock& clock, QObject* parent = nullptr);
    ~ActivationServer() override;
    Q_DISABLE_COPY_MOVE(ActivationServer)

    // Takes the name unless another start holds it. The name is guarded by a lock that the
    // system releases with its holder's process, so a socket left behind by a crashed agent can
    // be removed safely, and this can run before the store is open.
    Listen listen(const QString& name);
    bool isListening() const { return m_server.isListening(); }

    // The same for every start of this user on this store folder, different for any other;
    // empty when the user has no usable place for it.
    static QString nameForStore(const QString& storeFolder);

Q_SIGNALS:
    void activationRequested();
    // Emitted once per asking peer; the closing sequence runs once however many ask.
    void quitRequested();

private:
    void acceptConnections();
    // One line per peer: answered, held until this process ends, or dropped.
    void readRequest(QLocalSocket* socket, TimerHandle& silence);

    Clock& m_clock;
    QLocalServer m_server;
    std::unique_ptr<ActivationNameLock> m_nameLock;
};

} // namespace lumetra
