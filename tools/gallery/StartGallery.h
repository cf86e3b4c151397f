#pragma once

namespace lumetra::gallery {

class Gallery;

// The screens before the home screen: the splash, and the sign-in form empty, with its field
// messages, while signing in and with the error box.
bool shootStartScreens(Gallery& gallery);

} // namespace lumetra::gallery
