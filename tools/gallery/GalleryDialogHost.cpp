#include "GalleryDialogHost.h"

#include <QPainter>

namespace lumetra::gallery {

GalleryDialogHost::GalleryDialogHost(QWidget* window)
    : QWidget(window) {
    hide();
}

void GalleryDialogHost::pushDialog(QWidget* dialog, bool) {
    delete m_dialog;
    m_dialog = dialog;
    dialog->setParent(this);
    setGeometry(parentWidget()->rect());
    dialog->adjustSize();
    dialog->move((width() - dialog->width()) / 2, (height() - dialog->height()) / 2);
    dialog->show();
    show();
    raise();
}

void GalleryDialogHost::closeTopDialog() {
    delete m_dialog;
    hide();
}

void GalleryDialogHost::resizeEvent(QResizeEvent*) {
    if (QWidget* dialog = m_dialog.data()) {
        dialog->move((width() - dialog->width()) / 2, (height() - dialog->height()) / 2);
    }
}

void GalleryDialogHost::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 150));
}

} // namespace lumetra::gallery
