#include "InfoDialog.h"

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
    column()->addWidget(
        dialogButton(QStringLiteral("OK"), QStringLiteral("okButton"), std::move(close)), 0,
        Qt::AlignHCenter);
}

} // namespace lumetra
