#pragma once

#include <functional>

class QWidget;

namespace lumetra {

class RootNavigator;
class RootWindow;

// The application root: builds the window's content once and keeps nothing itself.
class LumetraApp final {
public:
    LumetraApp() = delete;

    // Builds the first screen for the navigator that will show it.
    using FirstScreen = std::function<QWidget*(RootNavigator& navigator)>;

    // Title, theme, the en-US locale, the navigator handle and the first screen, which the
    // window's navigator takes over.
    static void build(RootWindow& window, const FirstScreen& makeFirstScreen);
};

} // namespace lumetra
