#include "UpdateAvailableDialog.h"

#include "UpdateDialogIcon.h"
#include "UpdatePalette.h"
#include "core/ui/DialogCancel.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lumetra {

UpdateAvailableDialog::UpdateAvailableDialog(const QString& version, const QString& notes,
                                             std::function<void()> later,
                                             std::function<void()> update,
                                             const QString& installationNote, QWidget* parent)
    : UpdateDialogFrame(parent) {
    setProperty("dialogKind", QStringLiteral("updateAvailable"));
    column()->addWidget(
        new UpdateDialogIcon(UpdateDialogIcon::Symbol::update, update_palette::accent(), 52, this),
        0, Qt::AlignHCenter);
    column()->addWidget(title(QStringLiteral("Update Available")));

    auto* versionLabel = new QLabel(QStringLiteral("Version ") + version, this);
    versionLabel->setObjectName(QStringLiteral("versionLabel"));
    versionLabel->setAlignment(Qt::AlignCenter);
    versionLabel->setTextFormat(Qt::PlainText);
    versionLabel->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;")
                                    .arg(update_palette::accent().name(QColor::HexRgb)));
    column()->addWidget(versionLabel);

    auto* box = new QScrollArea(this);
    box->setObjectName(QStringLiteral("notesBox"));
    box->setWidgetResizable(true);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setStyleSheet(QStringLiteral("#notesBox { border: 1px solid %1; border-radius: 10px; "
                                      "background: transparent; }")
                           .arg(update_palette::border().name(QColor::HexRgb)));
    auto* content = new QWidget(box);
    content->setObjectName(QStringLiteral("notesContent"));
    content->setAutoFillBackground(false);
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(10, 8, 10, 8);
    contentColumn->setSpacing(6);
    auto* heading = new QLabel(QStringLiteral("What's new:"), content);
    heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    auto* notesLabel = new QLabel(notes, content);
    notesLabel->setObjectName(QStringLiteral("notesText"));
    notesLabel->setTextFormat(Qt::PlainText);
    notesLabel->setWordWrap(true);
    contentColumn->addWidget(heading);
    contentColumn->addWidget(notesLabel);
    contentColumn->addStretch(1);
    box->setWidget(content);
    box->viewport()->setAutoFillBackground(false);
    // Short notes keep the box small; long ones scroll inside it and the buttons stay in view.
    // The wrapped notes are measured at the width they get, not at the label's own guess.
    const QMargins margins = column()->contentsMargins();
    const int textWidth = kWidth - margins.left() - margins.right() - 2 * box->frameWidth();
    const int wanted = contentColumn->heightForWidth(textWidth) + 2 * box->frameWidth();
    box->setFixedHeight(qMin(wanted, kNotesMaxHeight));
    column()->addWidget(box);

    if (!installationNote.isEmpty()) {
        column()->addWidget(message(installationNote, true));
        QPushButton* ok =
            dialogButton(QStringLiteral("OK"), QStringLiteral("okButton"), std::move(later));
        DialogCancel::mark(ok);
        addButtonRow({ok});
        return;
    }
    const QList<QPushButton*> buttons{laterButton(std::move(later)),
                                      dialogButton(QStringLiteral("Update Now"),
                                                   QStringLiteral("updateNowButton"),
                                                   std::move(update))};
    addButtonRow(buttons);
}

} // namespace lumetra
