#include "InfoDialog.h"

#include "core/ui/DialogCancel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumetra {

InfoDialog::InfoDialog(UpdateDialogIcon::Symbol icon, const QColor& color, const QString& titleText,
                       const QString& messageText, std::function<void()> close, QWidget* parent)
    : UpdateDialogFrame(parent) {
    setProperty("dialogKind", QStringLiteral("info"));
    column()->addWidget(new UpdateDialogIcon(icon, color, 52, this), 0, Qt::AlignHCenter);
    column()->addWidget(title(titleText));
    column()->addWidget(message(messageText, true));
    column()->addSpacing(6);
    QPushButton* ok =
        dialogButton(QStringLiteral("OK"), QStringLiteral("okButton"), std::move(close));
    // Only a word to take in: Escape closes it as OK does.
    DialogCancel::mark(ok);
    column()->addWidget(ok, 0, Qt::AlignHCenter);
}

} // namespace lumetra
