#include "LogoPixmap.h"

#include "Assets.h"

#include <QWidget>

namespace lumetra {

namespace {

QPixmap scaled(const QSize& logical, const QWidget* on) {
    const QPixmap source(Assets::logo());
    const qreal ratio = on ? on->devicePixelRatioF() : 1.0;
    QPixmap pixmap = source.scaled(logical * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

} // namespace

QPixmap logoPixmap(int logicalWidth, const QWidget* on) {
    return scaled(QSize(logicalWidth, logicalWidth), on);
}

QPixmap logoPixmapOfHeight(int logicalHeight, const QWidget* on) {
    const QSize source = QPixmap(Assets::logo()).size();
    const int width = source.height() > 0 ? logicalHeight * source.width() / source.height() : 0;
    return scaled(QSize(width, logicalHeight), on);
}

} // namespace lumetra
