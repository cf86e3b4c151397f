#include "WaylandIdleTimeReader.h"

#include "WaylandConnection.h"
#include "WaylandUnavailable.h"

#include <chrono>
#include <ext-idle-notify-v1-client-protocol.h>
#include <idle-client-protocol.h>
#include <wayland-client.h>

namespace lumetra {

namespace {

qint64 steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// What is bound for one reader, released in the reverse order.
struct WaylandIdleTimeReader::Binding {
    std::unique_ptr<WaylandConnection> connection;
    wl_seat* seat = nullptr;
    ext_idle_notifier_v1* notifier = nullptr;
    ext_idle_notification_v1* notification = nullptr;
    org_kde_kwin_idle* kdeIdle = nullptr;
    org_kde_kwin_idle_timeout* kdeTimeout = nullptr;
    std::function<qint64()> monotonicMs;
    // When the compositor said the seat went idle; none while input is recent.
    std::optional<qint64> idleSince;

    void idled() { idleSince = monotonicMs(); }
    void resumed() { idleSince.reset(); }

    ~Binding() {
        if (notification != nullptr) {
            ext_idle_notification_v1_destroy(notification);
        }
        if (notifier != nullptr) {
            ext_idle_notifier_v1_destroy(notifier);
        }
        if (kdeTimeout != nullptr) {
            org_kde_kwin_idle_timeout_release(kdeTimeout);
        }
        if (kdeIdle != nullptr) {
            org_kde_kwin_idle_destroy(kdeIdle);
        }
        if (seat != nullptr) {
            wl_seat_destroy(seat);
        }
        if (connection) {
            wl_display_flush(connection->display());
        }
    }
};

WaylandIdleTimeReader::WaylandIdleTimeReader(
    Protocol protocol, std::function<std::unique_ptr<WaylandConnection>()> connect,
    qint64 notifyAfterMs, std::function<qint64()> monotonicMs)
    : m_protocol(protocol)
    , m_connect(std::move(connect))
    , m_notifyAfterMs(notifyAfterMs)
    , m_monotonicMs(monotonicMs ? std::move(monotonicMs) : std::function<qint64()>(&steadyMs)) {}

WaylandIdleTimeReader::~WaylandIdleTimeReader() = default;

const char* WaylandIdleTimeReader::globalOf(Protocol protocol) {
    return protocol == Protocol::extIdleNotify ? "ext_idle_notifier_v1" : "org_kde_kwin_idle";
}

QCoro::Task<void> WaylandIdleTimeReader::initialise() {
    if (m_binding) {
        co_return;
    }
    auto binding = std::make_unique<Binding>();
    binding->monotonicMs = m_monotonicMs;
    binding->connection = m_connect();
    WaylandConnection& connection = *binding->connection;
    const auto manager = connection.global(globalOf(m_protocol));
    if (!manager) {
        throw WaylandUnavailable(std::string("the compositor does not offer ") +
                                 globalOf(m_protocol));
    }
    const auto seat = connection.global("wl_seat");
    if (!seat) {
        throw WaylandUnavailable("the compositor has no seat");
    }
    binding->seat = connection.bind<wl_seat>(*seat, &wl_seat_interface, 1);
    const auto timeout = quint32(m_notifyAfterMs);
    if (m_protocol == Protocol::extIdleNotify) {
        binding->notifier =
            connection.bind<ext_idle_notifier_v1>(*manager, &ext_idle_notifier_v1_interface, 1);
        binding->notification =
            ext_idle_notifier_v1_get_idle_notification(binding->notifier, timeout, binding->seat);
        static const ext_idle_notification_v1_listener listener = {
            .idled = [](void* data,
                        ext_idle_notification_v1*) { static_cast<Binding*>(data)->idled(); },
            .resumed = [](void* data,
                          ext_idle_notification_v1*) { static_cast<Binding*>(data)->resumed(); },
        };
        ext_idle_notification_v1_add_listener(binding->notification, &listener, binding.get());
    } else {
        binding->kdeIdle =
            connection.bind<org_kde_kwin_idle>(*manager, &org_kde_kwin_idle_interface, 1);
        binding->kdeTimeout =
            org_kde_kwin_idle_get_idle_timeout(binding->kdeIdle, binding->seat, timeout);
        static const org_kde_kwin_idle_timeout_listener listener = {
            .idle = [](void* data,
                       org_kde_kwin_idle_timeout*) { static_cast<Binding*>(data)->idled(); },
            .resumed = [](void* data,
                          org_kde_kwin_idle_timeout*) { static_cast<Binding*>(data)->resumed(); },
        };
        org_kde_kwin_idle_timeout_add_listener(binding->kdeTimeout, &listener, binding.get());
    }
    if (!connection.roundtrip()) {
        throw WaylandUnavailable("the compositor did not answer the idle request");
    }
    connection.dispatchOnEventLoop();
    m_binding = std::move(binding);
}

QCoro::Task<qint64> WaylandIdleTimeReader::idleMilliseconds() {
    if (!m_binding) {
        throw WaylandUnavailable("the idle-time reader is not initialised");
    }
    m_binding->connection->dispatchPending();
    if (m_binding->connection->isBroken()) {
        throw WaylandUnavailable("the connection to the compositor broke");
    }
    if (!m_binding->idleSince) {
        co_return 0;
    }
    // Idle since the notice, and for the notice's time before it.
    co_return m_notifyAfterMs + qMax<qint64>(0, m_monotonicMs() - *m_binding->idleSince);
}

} // namespace lumetra
