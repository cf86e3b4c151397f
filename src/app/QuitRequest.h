#pragma once

#include "core/Clock.h"
#include "services/shutdown/ShutdownService.h"

#include <QLocalSocket>
#include <QObject>
#include <optional>
#include <qcoro/qcorotask.h>

namespace lumetra {

// A start with --quit: asks the agent running on the same store to close the way the tray's
// "Exit" does, and waits until its process has ended. The installer runs it before it replaces
// the agent's files.
class QuitRequest final : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        NoAgent,     // nobody listens: no agent runs on this store
        Closed,      // the agent accepted and its process has ended
        Refused,     // something listens but did not accept the request
        Unreachable, // no channel to an agent, or the system refused the connection
        NoAnswer,    // something listens but did not answer in time
        TimedOut,    // the agent accepted but was still running when the limit passed
    };

    static constexpr auto kArgument = "--quit";
    // An agent whose event loop runs answers at once; one that does not is hung.
    static constexpr qint64 kAnswerLimitMs = 10'000;
    // The closing sequence's own limits (draining and the final sync) with room for the
    // components' stop actions: an agent still running after this is stuck.
    static constexpr qint64 kCloseLimitMs =
        ShutdownService::kDrainLimitMs + ShutdownService::kFinalSyncLimitMs + 45'000;

    ~QuitRequest() override;
    Q_DISABLE_COPY_MOVE(QuitRequest)

    // Whether the command line asks for this instead of a start of the agent.
    static bool isRequested(int argc, const char* const* argv);

    // Asks the agent listening on `serverName`, then waits for its answer and, once it has
    // accepted, for its process to end, each up to its limit.
    static QCoro::Task<Outcome> send(QString serverName, Clock& clock);

    // The process's exit status for the outcome: 0 when no agent is left running on the store.
    // Logs one line saying which.
    static int exitStatus(Outcome outcome);

Q_SIGNALS:
    void finished();

private:
    explicit QuitRequest(Clock& clock);
    void start(const QString& serverName);
    void readReply();
    void connectionFailed(QLocalSocket::LocalSocketError error);
    void finish(Outcome outcome);

    Clock& m_clock;
    QLocalSocket m_socket;
    TimerHandle m_limit;
    bool m_accepted = false;
    std::optional<Outcome> m_outcome;
};

} // namespace lumetra
