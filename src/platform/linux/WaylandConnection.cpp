#include "WaylandConnection.h"

#include "WaylandUnavailable.h"

#include <QSocketNotifier>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <wayland-client.h>

namespace lumetra {

namespace {

void onSyncDone(void* data, wl_callback* /*callback*/, quint32 /*serial*/) {
    *static_cast<bool*>(data) = true;
}
const wl_callback_listener kSyncListener = {.done = onSyncDone};

} // namespace

std::unique_ptr<WaylandConnection> WaylandConnection::open(Options options) {
    const QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty()) {
        throw WaylandUnavailable("no Wayland display (WAYLAND_DISPLAY is not set)");
    }
    wl_display* display = wl_display_connect(name.constData());
    if (display == nullptr) {
        throw WaylandUnavailable("cannot connect to Wayland display " + name.toStdString());
    }
    std::unique_ptr<WaylandConnection> connection(new WaylandConnection(display, options));
    static const wl_registry_listener listener = {
        .global = &WaylandConnection::onGlobal,
        .global_remove = &WaylandConnection::onGlobalRemove,
    };
    connection->m_registry = wl_display_get_registry(display);
    wl_registry_add_listener(connection->m_registry, &listener, connection.get());
    if (!connection->roundtrip()) {
        throw WaylandUnavailable("the Wayland compositor did not answer");
    }
    return connection;
}

bool WaylandConnection::isWaylandSession() {
    return !qgetenv("WAYLAND_DISPLAY").isEmpty() || qgetenv("XDG_SESSION_TYPE") == "wayland";
}

WaylandConnection::WaylandConnection(wl_display* display, Options options)
    : m_display(display)
    , m_options(std::move(options)) {}

WaylandConnection::~WaylandConnection() {
    m_notifier.reset();
    if (m_registry != nullptr) {
        wl_registry_destroy(m_registry);
    }
    wl_display_disconnect(m_display);
}

void WaylandConnection::onGlobal(void* data, wl_registry* /*registry*/, quint32 name,
                                 const char* interface, quint32 version) {
    auto* self = static_cast<WaylandConnection*>(data);
    const QByteArray kind(interface);
    if (!self->m_options.hidden.contains(kind)) {
        self->m_globals.append(Global{name, kind, version});
    }
}

void WaylandConnection::onGlobalRemove(void* data, wl_registry* /*registry*/, quint32 name) {
    auto* self = static_cast<WaylandConnection*>(data);
    self->m_globals.removeIf([name](const Global& g) { return g.name == name; });
}

std::optional<WaylandConnection::Global> WaylandConnection::global(const char* interface) const {
    for (const Global& g : m_globals) {
        if (g.interface == interface) {
            return g;
        }
    }
    return std::nullopt;
}

QList<WaylandConnection::Global> WaylandConnection::globals(const char* interface) const {
    QList<Global> found;
    for (const Global& g : m_globals) {
        if (g.interface == interface) {
            found.append(g);
        }
    }
    return found;
}

void* WaylandConnection::bind(const Global& global, const wl_interface* interface,
                              quint32 maxVersion) {
    return wl_registry_bind(m_registry, global.name, interface, qMin(global.version, maxVersion));
}

bool WaylandConnection::isBroken() const {
    return wl_display_get_error(m_display) != 0;
}

bool WaylandConnection::readAndDispatch(int waitMs) {
    if (wl_display_dispatch_pending(m_display) < 0) {
        return false;
    }
    while (wl_display_prepare_read(m_display) != 0) {
        if (wl_display_dispatch_pending(m_display) < 0) {
            return false;
        }
    }
    if (wl_display_flush(m_display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(m_display);
        return false;
    }
    pollfd fd{wl_display_get_fd(m_display), POLLIN, 0};
    const int ready = poll(&fd, 1, waitMs);
    if (ready <= 0) {
        wl_display_cancel_read(m_display);
        return ready == 0 || errno == EINTR;
    }
    if (wl_display_read_events(m_display) < 0) {
        return false;
    }
    return wl_display_dispatch_pending(m_display) >= 0;
}

bool WaylandConnection::dispatchUntil(const std::function<bool()>& done) {
    using namespace std::chrono;
    // A bound on a blocking wait for a local compositor, not a schedule: the steady clock.
    const auto deadline = steady_clock::now() + milliseconds(m_options.timeoutMs);
    while (!done()) {
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0 || isBroken() || !readAndDispatch(int(left))) {
            return done();
        }
    }
    return true;
}

bool WaylandConnection::roundtrip() {
    bool answered = false;
    wl_callback* callback = wl_display_sync(m_display);
    wl_callback_add_listener(callback, &kSyncListener, &answered);
    const bool ok = dispatchUntil([&answered] { return answered; });
    wl_callback_destroy(callback);
    return ok && !isBroken();
}

void WaylandConnection::dispatchPending() {
    if (!isBroken()) {
        readAndDispatch(0);
    }
}

void WaylandConnection::dispatchOnEventLoop() {
    if (m_notifier) {
        return;
    }
    m_notifier =
        std::make_unique<QSocketNotifier>(wl_display_get_fd(m_display), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
        if (!readAndDispatch(0) || isBroken()) {
            // A broken socket stays readable: stop listening rather than spin.
            m_notifier->setEnabled(false);
        }
    });
    wl_display_flush(m_display);
}

} // namespace lumetra
