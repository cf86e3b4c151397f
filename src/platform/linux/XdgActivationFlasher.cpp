#include "XdgActivationFlasher.h"

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>
#include <xdg-activation-v1-client-protocol.h>

namespace lumetra {

namespace {

// Qt 6.4 has no public handle on its Wayland objects; its native interface gives them.
wl_display* qtDisplay() {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return native != nullptr ? static_cast<wl_display*>(native->nativeResourceForIntegration(
                                   QByteArrayLiteral("wl_display")))
                             : nullptr;
}

wl_surface* surfaceOf(QWindow* window) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return native != nullptr ? static_cast<wl_surface*>(native->nativeResourceForWindow(
                                   QByteArrayLiteral("surface"), window))
                             : nullptr;
}

QWindow* firstVisibleTopLevel() {
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows) {
        if (window->isVisible() && window->type() == Qt::Window && window->handle() != nullptr) {
            return window;
        }
    }
    return nullptr;
}

// Our requests on Qt's connection, in a queue of our own so that Qt's dispatching never sees
// our events nor we Qt's; everything is released before the call returns.
class ActivationRequest final {
public:
    explicit ActivationRequest(wl_display* display)
        : m_display(display)
        , m_queue(wl_display_create_queue(display))
        , m_wrapper(static_cast<wl_display*>(wl_proxy_create_wrapper(display))) {
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(m_wrapper), m_queue);
        m_registry = wl_display_get_registry(m_wrapper);
        static const wl_registry_listener listener = {
            .global =
                [](void* data, wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t) {
                    auto* self = static_cast<ActivationRequest*>(data);
                    if (self->m_activation == nullptr &&
                        qstrcmp(interface, xdg_activation_v1_interface.name) == 0) {
                        self->m_activation = static_cast<xdg_activation_v1*>(
                            wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
                    }
                },
            .global_remove = [](void*, wl_registry*, uint32_t) {},
        };
        wl_registry_add_listener(m_registry, &listener, this);
    }
    ~ActivationRequest() {
        if (m_token != nullptr) {
            xdg_activation_token_v1_destroy(m_token);
        }
        if (m_activation != nullptr) {
            xdg_activation_v1_destroy(m_activation);
        }
        wl_registry_destroy(m_registry);
        wl_proxy_wrapper_destroy(m_wrapper);
        wl_display_flush(m_display);
        wl_event_queue_destroy(m_queue);
    }
    Q_DISABLE_COPY_MOVE(ActivationRequest)

    // Asks the compositor to activate the surface; false where it offers no xdg-activation.
    bool activate(wl_surface* surface) {
        if (wl_display_roundtrip_queue(m_display, m_queue) < 0 || m_activation == nullptr) {
            return false;
        }
        m_token = xdg_activation_v1_get_activation_token(m_activation);
        static const xdg_activation_token_v1_listener listener = {
            .done =
                [](void* data, xdg_activation_token_v1*, const char* token) {
                    static_cast<ActivationRequest*>(data)->m_granted = QByteArray(token);
                },
        };
        xdg_activation_token_v1_add_listener(m_token, &listener, this);
        xdg_activation_token_v1_set_surface(m_token, surface);
        xdg_activation_token_v1_commit(m_token);
        if (wl_display_roundtrip_queue(m_display, m_queue) < 0 || m_granted.isEmpty()) {
            return false;
        }
        xdg_activation_v1_activate(m_activation, m_granted.constData(), surface);
        return true;
    }

private:
    wl_display* m_display;
    wl_event_queue* m_queue;
    wl_display* m_wrapper;
    wl_registry* m_registry = nullptr;
    xdg_activation_v1* m_activation = nullptr;
    xdg_activation_token_v1* m_token = nullptr;
    QByteArray m_granted;
};

} // namespace

bool XdgActivationFlasher::isSupported() {
    return qGuiApp != nullptr && QGuiApplication::platformName() == QLatin1StringView("wayland");
}

void XdgActivationFlasher::flash(bool on) {
    try {
        if (!on || !isSupported()) {
            return;
        }
        QWindow* window = firstVisibleTopLevel();
        // The window in front needs no reminder.
        if (window == nullptr || window->isActive()) {
            return;
        }
        wl_display* display = qtDisplay();
        wl_surface* surface = surfaceOf(window);
        if (display == nullptr || surface == nullptr) {
            return;
        }
        ActivationRequest(display).activate(surface);
    } catch (...) {
        // A reminder is never worth an error.
    }
}

} // namespace lumetra
