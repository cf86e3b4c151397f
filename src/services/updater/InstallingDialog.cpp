#include "InstallingDialog.h"

#include "UpdateSpinner.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace lumetra {

InstallingDialog::InstallingDialog(QWidget* parent)
    : UpdateDialogFrame(parent) {
    setProperty("dialogKind", QStringLiteral("installing"));
    setFocusPolicy(Qt::StrongFocus);
    column()->addWidget(new UpdateSpinner(56, 5, this), 0, Qt::AlignHCenter);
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
