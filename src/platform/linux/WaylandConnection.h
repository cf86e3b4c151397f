#pragma once

#include <QByteArray>
#include <QList>
#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;
struct wl_display;
struct wl_interface;
struct wl_registry;

namespace lumetra {

// One connection of our own to the Wayland compositor, beside whatever the toolkit holds: the
// backends bind the globals they need and read their events here, whichever platform Qt runs
// on. Used on one thread only.
class WaylandConnection final {
public:
    struct Global {
        quint32 name = 0;
        QByteArray interface;
        quint32 version = 0;
    };
    struct Options {
        // Globals treated as absent, as if the compositor did not offer them.
        QList<QByteArray> hidden;
        // Blocking waits for the compositor give up after this long.
        int timeoutMs = 3000;
    };

    // Connects to $WAYLAND_DISPLAY and lists the globals. Raises WaylandUnavailable when no
    // compositor answers.
    static std::unique_ptr<WaylandConnection> open(Options options);
    static std::unique_ptr<WaylandConnection> open() { return open(Options{}); }
    // Whether this desktop session is a Wayland one (the agent may still run on XWayland).
    static bool isWaylandSession();

    ~WaylandConnection();
    Q_DISABLE_COPY_MOVE(WaylandConnection)

    wl_display* display() const { return m_display; }
    std::optional<Global> global(const char* interface) const;
    QList<Global> globals(const char* interface) const;
    bool has(const char* interface) const { return global(interface).has_value(); }

    // Binds a global at the lower of its version and maxVersion; null when it is not offered.
    void* bind(const Global& global, const wl_interface* interface, quint32 maxVersion);
    template <class T>
    T* bind(const Global& g, const wl_interface* interface, quint32 maxVersion) {
        return static_cast<T*>(bind(g, interface, maxVersion));
    }

    // Sends what is queued and waits until the compositor has answered it all. False when the
    // connection broke or the compositor did not answer in time.
    bool roundtrip();
    // Waits until done() is true, reading and dispatching events; false on a break or timeout.
    bool dispatchUntil(const std::function<bool()>& done);
    // Reads and dispatches events as they arrive, on this thread's event loop, so the
    // compositor never finds our queue full.
    void dispatchOnEventLoop();
    // Dispatches whatever has arrived, without waiting.
    void dispatchPending();
    bool isBroken() const;

private:
    WaylandConnection(wl_display* display, Options options);
    static void onGlobal(void* data, wl_registry* registry, quint32 name, const char* interface,
                         quint32 version);
    static void onGlobalRemove(void* data, wl_registry* registry, quint32 name);
    // Reads what the socket holds within waitMs (0: only what is there) and dispatches it.
    bool readAndDispatch(int waitMs);

    wl_display* m_display;
    Options m_options;
    wl_registry* m_registry = nullptr;
    QList<Global> m_globals;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace lumetra
