#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <memory>
#include <thread>

struct wl_display;
struct wl_event_source;
struct wl_global;
struct wl_list;

namespace lumetra::test {

// A compositor of the smallest kind, on a thread of its own: a seat and the standard
// ext-idle-notify protocol, nothing else. Debian's sway (1.7) predates that protocol; this
// one sends its events as the protocol describes them, when the test says the seat went idle
// or saw input.
class FakeIdleCompositor final {
public:
    FakeIdleCompositor();
    ~FakeIdleCompositor();
    Q_DISABLE_COPY_MOVE(FakeIdleCompositor)

    // The socket name to put in WAYLAND_DISPLAY; empty when the compositor could not start.
    const QByteArray& socketName() const { return m_socket; }
    // The notifications asked for so far, and the last timeout asked.
    int notifications() const;
    quint32 lastTimeoutMs() const;

    // Sends idled, or resumed, to every notification.
    void seatIdle();
    void seatInput();

    struct State;

private:
    void post(bool idle);

    std::unique_ptr<State> m_state;
    QByteArray m_socket;
    std::thread m_thread;
};

} // namespace lumetra::test
