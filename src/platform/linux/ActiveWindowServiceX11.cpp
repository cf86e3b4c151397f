#include "ActiveWindowServiceX11.h"

#include "CompoundText.h"
#include "X11Connection.h"
#include "X11Unavailable.h"
#include "platform/ExecutableName.h"

#include <QDebug>
#include <array>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <xcb/res.h>

namespace lumetra {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using XcbPtr = std::unique_ptr<T, FreeDeleter>;

// Titles longer than this are cut; it bounds what one poll can pull from the server.
constexpr uint32_t kTitleLongs = 1024;
constexpr int kMaxClimb = 16;

struct Property {
    bool windowGone = false;
    xcb_atom_t type = XCB_NONE;
    uint8_t format = 0;
    QByteArray bytes;

    bool isPresent() const { return type != XCB_NONE; }
    // Text properties may hold several NUL-separated strings; the first is the one meant.
    QByteArray text() const {
        const qsizetype nul = bytes.indexOf('\0');
        return nul < 0 ? bytes : bytes.left(nul);
    }
    std::optional<uint32_t> cardinal() const {
        if (type != XCB_ATOM_CARDINAL || format != 32 || bytes.size() < 4) {
            return std::nullopt;
        }
        uint32_t value = 0;
        std::memcpy(&value, bytes.constData(), sizeof value);
        return value;
    }
    std::optional<xcb_window_t> window() const {
        if (type != XCB_ATOM_WINDOW || format != 32 || bytes.size() < 4) {
            return std::nullopt;
        }
        xcb_window_t value = XCB_NONE;
        std::memcpy(&value, bytes.constData(), sizeof value);
        return value;
    }
};

xcb_get_property_cookie_t askProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name,
                                      xcb_atom_t type, uint32_t longs) {
    return xcb_get_property(c, 0, window, name, type, 0, longs);
}

Property takeProperty(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    xcb_generic_error_t* rawError = nullptr;
    XcbPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, &rawError));
    XcbPtr<xcb_generic_error_t> error(rawError);
    Property p;
    if (error) {
        p.windowGone = error->error_code == XCB_WINDOW;
        return p;
    }
    if (!reply) {
        return p;
    }
    p.type = reply->type;
    p.format = reply->format;
    const int length = xcb_get_property_value_length(reply.get());
    if (length > 0) {
        p.bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
    }
    return p;
}

std::optional<quint32> takeLocalClientPid(xcb_connection_t* c,
                                          xcb_res_query_client_ids_cookie_t cookie) {
    xcb_generic_error_t* rawError = nullptr;
    XcbPtr<xcb_res_query_client_ids_reply_t> reply(
        xcb_res_query_client_ids_reply(c, cookie, &rawError));
    XcbPtr<xcb_generic_error_t> error(rawError);
    if (!reply) {
        return std::nullopt;
    }
    for (xcb_res_client_id_value_iterator_t it = xcb_res_query_client_ids_ids_iterator(reply.get());
         it.rem > 0; xcb_res_client_id_value_next(&it)) {
        const auto& [clientId, valueLength] = *it.data;
        if ((clientId.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 &&
            xcb_res_client_id_value_value_length(it.data) >= 1) {
            const uint32_t pid = *xcb_res_client_id_value_value(it.data);
            if (pid > 0) {
                return pid;
            }
        }
    }
    return std::nullopt;
}

// WM_CLIENT_MACHINE of a client on this machine: the same name, with or without the domain.
bool isThisMachine(const QByteArray& clientMachine, const QByteArray& hostName) {
    if (clientMachine.compare(hostName, Qt::CaseInsensitive) == 0) {
        return true;
    }
    const QByteArray& longer = clientMachine.size() > hostName.size() ? clientMachine : hostName;
    const QByteArray& shorter = clientMachine.size() > hostName.size() ? hostName : clientMachine;
    return !shorter.isEmpty() && longer.startsWith(shorter + '.');
}

} // namespace

ActiveWindowServiceX11::ActiveWindowServiceX11()
    : m_x11(X11Connection::open()) {}

ActiveWindowServiceX11::~ActiveWindowServiceX11() = default;

QCoro::Task<std::optional<ActiveWindowInfo>> ActiveWindowServiceX11::getActiveWindow() {
    co_return readActiveWindow();
}

std::optional<ActiveWindowInfo> ActiveWindowServiceX11::readActiveWindow() {
    try {
        if (!ensureConnected()) {
            return std::nullopt;
        }
        // We select no events; what lands in the queue is stray errors, dropped so it never grows.
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_x11->raw())) {
            std::free(event);
        }
        const std::optional<xcb_window_t> window = activeWindow();
        if (!window) {
            return std::nullopt;
        }
        return describe(*window);
    } catch (...) {
        return std::nullopt;
    }
}

bool ActiveWindowServiceX11::ensureConnected() {
    if (m_x11 && !m_x11->isBroken()) {
        return true;
    }
    if (m_x11 && !m_reportedLoss) {
        qInfo().noquote() << QStringLiteral(
            "[WindowTracking] Lost the X11 connection; reconnecting");
        m_reportedLoss = true;
    }
    m_x11.reset();
    try {
        m_x11 = X11Connection::open();
    } catch (const X11Unavailable&) {
        return false;
    }
    m_reportedLoss = false;
    return true;
}

std::optional<xcb_window_t> ActiveWindowServiceX11::activeWindow() {
    xcb_connection_t* c = m_x11->raw();
    const Property active = takeProperty(
        c, askProperty(c, m_x11->root(), m_x11->ewmh()->_NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW, 1));
    if (!active.isPresent()) {
        // No window manager publishes the active window here.
        return focusedClient();
    }
    const std::optional<xcb_window_t> window = active.window();
    if (!window || *window == XCB_NONE) {
        return std::nullopt;
    }
    return window;
}

std::optional<xcb_window_t> ActiveWindowServiceX11::focusedClient() {
    xcb_connection_t* c = m_x11->raw();
    xcb_generic_error_t* rawError = nullptr;
    XcbPtr<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), &rawError));
    XcbPtr<xcb_generic_error_t> error(rawError);
    if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT ||
        focus->focus == m_x11->root()) {
        return std::nullopt;
    }
    // Focus may sit on a child of the client's window: climb to the window that names itself
    // (WM_CLASS), or to the top-level one.
    xcb_window_t window = focus->focus;
    for (int depth = 0; depth < kMaxClimb; ++depth) {
        const xcb_get_property_cookie_t classCookie =
            askProperty(c, window, XCB_ATOM_WM_CLASS, XCB_GET_PROPERTY_TYPE_ANY, 0);
        const xcb_query_tree_cookie_t treeCookie = xcb_query_tree(c, window);
        const Property wmClass = takeProperty(c, classCookie);
        xcb_generic_error_t* rawTreeError = nullptr;
        XcbPtr<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, treeCookie, &rawTreeError));
        XcbPtr<xcb_generic_error_t> treeError(rawTreeError);
        if (wmClass.windowGone || !tree) {
            return std::nullopt;
        }
        if (wmClass.isPresent() || tree->parent == m_x11->root() || tree->parent == XCB_NONE) {
            return window;
        }
        window = tree->parent;
    }
    return window;
}

std::optional<ActiveWindowInfo> ActiveWindowServiceX11::describe(xcb_window_t window) {
    xcb_connection_t* c = m_x11->raw();
    xcb_ewmh_connection_t* ewmh = m_x11->ewmh();
    // All questions first, then all answers: one round trip. Every cookie is answered and
    // freed below, used or not.
    const auto netNameCookie =
        askProperty(c, window, ewmh->_NET_WM_NAME, ewmh->UTF8_STRING, kTitleLongs);
    const auto nameCookie =
        askProperty(c, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, kTitleLongs);
    const auto pidCookie = askProperty(c, window, ewmh->_NET_WM_PID, XCB_ATOM_CARDINAL, 1);
    const auto machineCookie =
        askProperty(c, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_GET_PROPERTY_TYPE_ANY, 64);
    std::optional<xcb_res_query_client_ids_cookie_t> clientIdsCookie;
    if (m_x11->hasClientIds()) {
        xcb_res_client_id_spec_t wanted{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        clientIdsCookie = xcb_res_query_client_ids(c, 1, &wanted);
    }

    const Property netName = takeProperty(c, netNameCookie);
    const Property name = takeProperty(c, nameCookie);
    const Property pidProperty = takeProperty(c, pidCookie);
    const Property machine = takeProperty(c, machineCookie);
    std::optional<quint32> serverPid;
    if (clientIdsCookie) {
        serverPid = takeLocalClientPid(c, *clientIdsCookie);
    }
    if (netName.windowGone || name.windowGone) {
        return std::nullopt; // closed between the two round trips
    }

    QString title;
    if (netName.type == ewmh->UTF8_STRING && !netName.bytes.isEmpty()) {
        title = QString::fromUtf8(netName.text());
    } else if (name.type == XCB_ATOM_STRING) {
        title = QString::fromLatin1(name.text());
    } else if (name.type == m_x11->compoundText() && name.type != XCB_NONE) {
        title = CompoundText::decode(name.text());
    } else if (name.isPresent()) {
        title = QString::fromUtf8(name.text());
    }

    // _NET_WM_PID of a client on another machine names a process there, not here.
    const bool remote = machine.isPresent() && !isThisMachine(machine.text(), m_x11->hostName());
    std::optional<quint32> pid;
    if (const auto claimed = pidProperty.cardinal(); claimed && *claimed > 0 && !remote) {
        pid = *claimed;
    } else {
        pid = serverPid;
    }

    const quint32 processId = pid.value_or(0);
    std::optional<QString> appName;
    if (pid) {
        appName = getProcessName(*pid);
    }
    return ActiveWindowInfo(appName.value_or(QStringLiteral("Unknown")), title, processId);
}

std::optional<QString> ActiveWindowServiceX11::getProcessName(quint32 processId) {
    if (processId == 0) {
        return std::nullopt;
    }
    const QByteArray link = "/proc/" + QByteArray::number(processId) + "/exe";
    std::array<char, 4096> buffer{};
    const ssize_t length = ::readlink(link.constData(), buffer.data(), buffer.size() - 1);
    if (length <= 0) {
        return std::nullopt;
    }
    QString path = QString::fromLocal8Bit(buffer.data(), length);
    // An executable replaced on disk since it started still names its program.
    static const QString kDeleted = QStringLiteral(" (deleted)");
    if (path.endsWith(kDeleted)) {
        path.chop(kDeleted.size());
    }
    return ExecutableName::fromImagePath(path);
}

} // namespace lumetra
