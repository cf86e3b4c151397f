#include "LoadingDialog.h"

#include "UpdatePalette.h"
#include "core/ui/Spinner.h"

#include <QLabel>
#include <QVBoxLayout>

namespace lumetra {

LoadingDialog::LoadingDialog(const QString& text, QWidget* parent)
    : UpdateDialogFrame(parent) {
    setObjectName(QStringLiteral("updateDialog"));
    setProperty("dialogKind", QStringLiteral("loading"));
    auto* spinner = new Spinner(update_palette::accent(), 44, this);
    spinner->setStrokeWidth(4);
    spinner->setObjectName(QStringLiteral("progressIndicator"));
    column()->addWidget(spinner, 0, Qt::AlignHCenter);
    column()->addWidget(message(text, false));
}

} // namespace lumetra
