#pragma once

#include "platform/IdleTimeReader.h"

#include <functional>
#include <memory>
#include <optional>

namespace lumetra {

class WaylandConnection;

// Idle time from the compositor itself: the standard ext-idle-notify protocol, or KDE's idle
// protocol (KWin, and wlroots compositors before ext-idle-notify). Both only say when the seat
// has been idle for a set time and when input came back, so the reading is exact from that
// time on and 0 before it; with the time a few seconds, far below the idle threshold, that
// costs nothing. Events are read on the event loop as they come.
class WaylandIdleTimeReader final : public IdleTimeReader {
public:
    enum class Protocol { extIdleNotify, kdeIdle };
    static constexpr qint64 kNotifyAfterMs = 5000;

    // monotonicMs: a clock that never jumps (the default: the steady clock).
    WaylandIdleTimeReader(Protocol protocol,
                          std::function<std::unique_ptr<WaylandConnection>()> connect,
                          qint64 notifyAfterMs = kNotifyAfterMs,
                          std::function<qint64()> monotonicMs = {});
    ~WaylandIdleTimeReader() override;
    Q_DISABLE_COPY_MOVE(WaylandIdleTimeReader)

    // Raises when the compositor does not offer the protocol or a seat.
    QCoro::Task<void> initialise() override;
    QCoro::Task<qint64> idleMilliseconds() override;

    static const char* globalOf(Protocol protocol);

private:
    struct Binding;

    Protocol m_protocol;
    std::function<std::unique_ptr<WaylandConnection>()> m_connect;
    qint64 m_notifyAfterMs;
    std::function<qint64()> m_monotonicMs;
    std::unique_ptr<Binding> m_binding;
};

} // namespace lumetra
