#include "X11Connection.h"

#include "X11Unavailable.h"

#include <QByteArray>
#include <cstdlib>
#include <unistd.h>
#include <xcb/res.h>

namespace lumetra {

namespace {

template <class Reply>
struct FreeDeleter {
    void operator()(Reply* reply) const { std::free(reply); }
};
template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeDeleter<Reply>>;

QByteArray localHostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) {
        return {};
    }
    return QByteArray(name);
}

} // namespace

std::unique_ptr<X11Connection> X11Connection::open() {
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) {
        if (!qgetenv("WAYLAND_DISPLAY").isEmpty()) {
            throw X11Unavailable("a Wayland session without X11 (DISPLAY is not set)");
        }
        throw X11Unavailable("no X11 display (DISPLAY is not set)");
    }
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(display.constData(), &screen);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        throw X11Unavailable("cannot connect to X11 display " + display.toStdString());
    }
    std::unique_ptr<X11Connection> opened(new X11Connection(connection, screen));
    opened->initialise();
    return opened;
}

X11Connection::X11Connection(xcb_connection_t* connection, int screen)
    : m_connection(connection)
    , m_screen(screen) {}

X11Connection::~X11Connection() {
    if (m_ewmhReady) {
        xcb_ewmh_connection_wipe(&m_ewmh);
    }
    xcb_disconnect(m_connection);
}

void X11Connection::initialise() {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < m_screen && it.rem > 0; ++i) {
        xcb_screen_next(&it);
    }
    if (it.rem == 0) {
        throw X11Unavailable("the X11 display has no screen " + std::to_string(m_screen));
    }
    m_root = it.data->root;

    // Every question goes out before the first answer is read: one round trip in all.
    xcb_intern_atom_cookie_t* ewmhCookies = xcb_ewmh_init_atoms(m_connection, &m_ewmh);
    static constexpr char kCompoundText[] = "COMPOUND_TEXT";
    const xcb_intern_atom_cookie_t compoundCookie =
        xcb_intern_atom(m_connection, 0, sizeof kCompoundText - 1, kCompoundText);
    const xcb_query_extension_reply_t* res = xcb_get_extension_data(m_connection, &xcb_res_id);
    const bool resPresent = res != nullptr && res->present != 0;
    xcb_res_query_version_cookie_t versionCookie{};
    if (resPresent) {
        versionCookie = xcb_res_query_version(m_connection, 1, 2);
    }

    m_ewmhReady = xcb_ewmh_init_atoms_replies(&m_ewmh, ewmhCookies, nullptr) != 0;
    ReplyPtr<xcb_intern_atom_reply_t> compound(
        xcb_intern_atom_reply(m_connection, compoundCookie, nullptr));
    if (compound) {
        m_compoundText = compound->atom;
    }
    if (resPresent) {
        ReplyPtr<xcb_res_query_version_reply_t> version(
            xcb_res_query_version_reply(m_connection, versionCookie, nullptr));
        m_hasClientIds = version && (version->server_major > 1 ||
                                     (version->server_major == 1 && version->server_minor >= 2));
    }
    if (!m_ewmhReady) {
        throw X11Unavailable("the X11 display did not answer the window-manager atoms");
    }
    m_hostName = localHostName();
}

} // namespace lumetra
