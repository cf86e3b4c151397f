#pragma once

class QWidget;

namespace lumetra {

class RootWindow;

// The application root: builds the window's content once and keeps nothing itself.
class LumetraApp final {
public:
    LumetraApp() = delete;

    // Title, theme, the en-US locale, the navigator handle and the first screen, which the
    // window's navigator takes over.
    static void build(RootWindow& window, QWidget* firstScreen);
};

} // namespace lumetra
