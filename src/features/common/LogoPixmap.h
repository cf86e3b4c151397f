#pragma once

#include <QPixmap>

class QWidget;

namespace lumetra {

// The logo at a logical width, drawn with smooth filtering for the widget's screen density.
QPixmap logoPixmap(int logicalWidth, const QWidget* on);
// The same, fitted to a logical height.
QPixmap logoPixmapOfHeight(int logicalHeight, const QWidget* on);

} // namespace lumetra
