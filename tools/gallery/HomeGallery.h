#pragma once

namespace lumetra::gallery {

class Gallery;

// Every state of the home screen: stopped, running with a screenshot, break, idle, no
// project, loading, error, the desktop notice, the side menu and the clock-out question.
bool shootHomeScreens(Gallery& gallery);

} // namespace lumetra::gallery
