#include "LoadingDialog.h"

#include "UpdateSpinner.h"

#include <QLabel>
#include <QVBoxLayout>

namespace lumetra {

LoadingDialog::LoadingDialog(const QString& text, QWidget* parent)
    : UpdateDialogFrame(parent) {
    setObjectName(QStringLiteral("updateDialog"));
    setProperty("dialogKind", QStringLiteral("loading"));
    column()->addWidget(new UpdateSpinner(44, 4, this), 0, Qt::AlignHCenter);
    column()->addWidget(message(text, false));
}

} // namespace lumetra
