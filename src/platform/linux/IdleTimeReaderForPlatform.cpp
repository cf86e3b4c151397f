#include "MutterIdleTimeReader.h"
#include "ScreenSaverIdleTimeReader.h"
#include "X11IdleTimeReader.h"
#include "platform/CompositeIdleTimeReader.h"
#include "platform/IdleTimeReader.h"

namespace lumetra {

// The desktop's own services first: under Wayland the X server (if any) sees no input of
// native windows, so X11 is the last resort.
std::unique_ptr<IdleTimeReader> IdleTimeReader::create() {
    std::vector<CompositeIdleTimeReader::Source> sources;
    sources.push_back({QStringLiteral("org.freedesktop.ScreenSaver"),
                       std::make_shared<ScreenSaverIdleTimeReader>()});
    sources.push_back(
        {QStringLiteral("org.gnome.Mutter.IdleMonitor"), std::make_shared<MutterIdleTimeReader>()});
    sources.push_back(
        {QStringLiteral("X11 MIT-SCREEN-SAVER"), std::make_shared<X11IdleTimeReader>()});
    return std::make_unique<CompositeIdleTimeReader>(std::move(sources));
}

} // namespace lumetra
