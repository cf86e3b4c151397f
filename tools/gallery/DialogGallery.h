#pragma once

class QWidget;

namespace lumetra {
class RootNavigator;
}

namespace lumetra::gallery {

class Gallery;

// The dialogs that open over the home screen without a screen of their own: the closing card
// and every step of the manual update check, with and without the package-manager note.
bool shootDialogs(Gallery& gallery, QWidget& window, RootNavigator& navigator);

} // namespace lumetra::gallery
