#include "Gallery.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QTest>
#include <QWidget>

namespace lumetra::gallery {

bool Gallery::shoot(QWidget& window, const QString& name) {
    window.resize(kWidth, kHeight);
    if (!window.isVisible()) {
        window.show();
    }
    // Layouts and slide-ins finish on the event loop; 300 ms covers the longest animation.
    QTest::qWait(300);
    const QString path = m_folder.filePath(name + QStringLiteral(".png"));
    if (!window.grab().save(path, "PNG")) {
        return false;
    }
    m_written << path;
    return true;
}

} // namespace lumetra::gallery
