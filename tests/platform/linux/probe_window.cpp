// A bare X11 client for the window-tracking tests: one top-level window whose name and
// process properties are exactly what the command line asks for. Prints the window id, then
// stays until it is killed or the server goes away.
//   --net-name TEXT   _NET_WM_NAME as UTF-8
//   --wm-name TEXT    WM_NAME as STRING (the UTF-8 argument turned into Latin-1)
//   --no-pid          leave _NET_WM_PID out
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return a;
}

// Only what the tests pass: ASCII and two-byte UTF-8 sequences of U+0080-U+00FF.
std::string latin1FromUtf8(const std::string& in) {
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
        const auto b = static_cast<unsigned char>(in[i]);
        if ((b == 0xC2 || b == 0xC3) && i + 1 < in.size()) {
            out.push_back(char(((b & 0x03) << 6) | (static_cast<unsigned char>(in[i + 1]) & 0x3F)));
            ++i;
        } else {
            out.push_back(char(b));
        }
    }
    return out;
}

void setText(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
             const std::string& text) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 8, uint32_t(text.size()),
                        text.data());
}

} // namespace

int main(int argc, char** argv) {
    std::string netName;
    std::string wmName;
    bool setPid = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--net-name" && i + 1 < argc) {
            netName = argv[++i];
        } else if (arg == "--wm-name" && i + 1 < argc) {
            wmName = argv[++i];
        } else if (arg == "--no-pid") {
            setPid = false;
        }
    }

    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c) != 0) {
        std::fprintf(stderr, "probe_window: no X server\n");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i) {
        xcb_screen_next(&it);
    }
    xcb_screen_t* screen = it.data;

    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 10, 10, 320, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const std::string wmClass = std::string("probe") + '\0' + "Probe" + '\0';
    setText(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, wmClass);
    if (!netName.empty()) {
        setText(c, w, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), netName);
    }
    if (!wmName.empty()) {
        setText(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, latin1FromUtf8(wmName));
    }
    if (setPid) {
        const uint32_t pid = uint32_t(getpid());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL,
                            32, 1, &pid);
    }
    xcb_map_window(c, w);
    xcb_flush(c);

    std::printf("%u\n", w);
    std::fflush(stdout);
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        std::free(event);
    }
    xcb_disconnect(c);
    return 0;
}
