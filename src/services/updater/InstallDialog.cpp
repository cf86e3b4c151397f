#include "InstallDialog.h"

#include "UpdateDialogIcon.h"
#include "UpdatePalette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumetra {

InstallDialog::InstallDialog(std::function<void()> later, std::function<void()> install,
                             QWidget* parent)
    : UpdateDialogFrame(parent) {
    setProperty("dialogKind", QStringLiteral("install"));
    column()->addWidget(
        new UpdateDialogIcon(UpdateDialogIcon::Symbol::install, update_palette::accent(), 52, this),
        0, Qt::AlignHCenter);
    column()->addWidget(title(QStringLiteral("Install Update")));
    column()->addWidget(
        message(QStringLiteral("The update has been downloaded. Install it now?"), false));

    auto* note = new QFrame(this);
    note->setObjectName(QStringLiteral("noteBox"));
    note->setStyleSheet(QStringLiteral("#noteBox { border: 1px solid %1; border-radius: 10px; }")
                            .arg(update_palette::border().name(QColor::HexRgb)));
    auto* noteRow = new QHBoxLayout(note);
    noteRow->addWidget(new UpdateDialogIcon(UpdateDialogIcon::Symbol::information,
                                            update_palette::information(), 20, note),
                       0, Qt::AlignTop);
    auto* noteText =
        new QLabel(QStringLiteral("The app will restart automatically after installation."), note);
    noteText->setObjectName(QStringLiteral("noteText"));
    noteText->setWordWrap(true);
    noteRow->addWidget(noteText, 1);
    column()->addWidget(note);

    addButtonRow({laterButton(std::move(later)),
                  dialogButton(QStringLiteral("Install"), QStringLiteral("installButton"),
                               std::move(install))});
}

} // namespace lumetra
