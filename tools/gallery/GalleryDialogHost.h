#pragma once

#include "core/ui/DialogHost.h"

#include <QPointer>
#include <QWidget>

namespace lumetra::gallery {

// Dialogs centred over a dimmed copy of the window, enough to take their picture.
class GalleryDialogHost final : public QWidget, public DialogHost {
public:
    explicit GalleryDialogHost(QWidget* window);

    void pushDialog(QWidget* dialog, bool dismissible) override;
    void closeTopDialog() override;
    QWidget* currentContext() const override { return parentWidget(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> m_dialog;
};

} // namespace lumetra::gallery
