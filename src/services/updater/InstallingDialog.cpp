#include "InstallingDialog.h"

#include "UpdatePalette.h"
#include "core/ui/Spinner.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace lumetra {

InstallingDialog::InstallingDialog(QWidget* parent)
    : UpdateDialogFrame(parent) {
    setProperty("dialogKind", QStringLiteral("installing"));
    setFocusPolicy(Qt::StrongFocus);
    auto* spinner = new Spinner(update_palette::accent(), 56, this);
    spinner->setStrokeWidth(5);
    spinner->setObjectName(QStringLiteral("progressIndicator"));
    column()->addWidget(spinner, 0, Qt::AlignHCenter);
    column()->addWidget(title(QStringLiteral("Installing Update")));
    column()->addWidget(
        message(QStringLiteral("The installer is running. This app will close automatically when "
                               "installation completes, and the updated version will launch."),
                false));
}

void InstallingDialog::keyPressEvent(QKeyEvent* event) {
    // Escape must not reach whoever would close the dialog.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    UpdateDialogFrame::keyPressEvent(event);
}

} // namespace lumetra
