#include "Gallery.h"

#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QWidget>

namespace lumetra::gallery {

bool Gallery::shoot(QWidget& window, const QString& name, int settleMs) {
    window.resize(kWidth, kHeight);
    if (!window.isVisible()) {
        window.show();
    }
    QTest::qWait(settleMs);
    const QString path = m_folder.filePath(name + m_suffix + QStringLiteral(".png"));
    // An opaque window needs no alpha channel, which keeps the files small.
    const QImage picture = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The highest compression: the files go into the repository.
    if (!picture.save(path, "PNG", 0)) {
        return false;
    }
    m_written << path;
    return true;
}

} // namespace lumetra::gallery
