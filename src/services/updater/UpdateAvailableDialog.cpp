#include "UpdateAvailableDialog.h"

#include "UpdateDialogIcon.h"
#include "UpdatePalette.h"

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
    // Short notes keep the box small; long ones scroll inside it and the buttons stay in view.
    const int wanted = content->sizeHint().height() + 2 * box->frameWidth();
    box->setFixedHeight(qMin(wanted, kNotesMaxHeight));
    column()->addWidget(box);

    if (!installationNote.isEmpty()) {
        column()->addWidget(message(installationNote, true));
    }
    const QList<QPushButton*> buttons{laterButton(std::move(later)),
                                      dialogButton(QStringLiteral("Update Now"),
                                                   QStringLiteral("updateNowButton"),
                                                   std::move(update))};
    addButtonRow(buttons);
}

} // namespace lumetra
