#include "ClosingDialog.h"

#include "ShutdownService.h"
#include "core/ui/Spinner.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace lumetra {

namespace {

// The agent's dark theme: accent, secondary, surface and small text.
const QColor kAccent(0x6C, 0x63, 0xFF);
const QColor kSecondary(0x48, 0xBB, 0x78);
const QColor kCard(0x1A, 0x1D, 0x27);
const QColor kSmallText(0x8B, 0x8F, 0xA8);

QLabel* centredLabel(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

ClosingDialog::ClosingDialog(ShutdownService& shutdown, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("closingDialog"));
    setFixedWidth(kWidth);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);

    auto* spinner = new Spinner(kAccent, 40, this);
    spinner->setStrokeWidth(4);
    spinner->setObjectName(QStringLiteral("closingProgress"));
    QLabel* title = centredLabel(QStringLiteral("Closing Lumetra Time Tracking Agent"),
                                 QStringLiteral("closingTitle"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    m_status = centredLabel(shutdown.status(), QStringLiteral("closingStatus"), this);
    m_status->setStyleSheet(QStringLiteral("color: %1;").arg(kSecondary.name()));
    QLabel* note = centredLabel(QStringLiteral("Please wait — saving your tracked data."),
                                QStringLiteral("closingNote"), this);
    note->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(kSmallText.name()));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 28, 24, 28);
    layout->setSpacing(16);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    layout->addWidget(title);
    layout->addWidget(m_status);
    layout->addWidget(note);

    connect(&shutdown, &ShutdownService::statusChanged, this,
            [this](const QString& status) { m_status->setText(status); });
}

void ClosingDialog::keyPressEvent(QKeyEvent* event) {
    // Nothing closes this card but the end of the sequence.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ClosingDialog::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kCard);
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
}

} // namespace lumetra
