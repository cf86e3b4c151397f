#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace lumetra {

// The home screen's icons, drawn as vector paths so they stay sharp at every display scale.
class VectorIcon final {
public:
    enum class Kind {
        menu,
        clock,
        power,
        minus,
        close,
        person,
        building,
        globe,
        help,
        shield,
        document,
        update,
        laptop,
        badge,
        copy,
        calendar,
        hourglass,
        coffee,
        stop,
        play,
        camera,
        image,
        school,
        folder,
        folderOpen,
        refresh,
        clipboard,
        bolt,
        info,
        chevronDown,
    };

    VectorIcon() = delete;

    // Draws the icon centred in the box, scaled to its smaller side.
    static void paint(QPainter& painter, const QRectF& box, Kind kind, const QColor& color);
    // The same drawing as an icon for item views; rendered at the device's scale on demand.
    static QIcon icon(Kind kind, const QColor& color);
};

} // namespace lumetra
