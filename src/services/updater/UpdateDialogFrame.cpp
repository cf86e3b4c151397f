#include "UpdateDialogFrame.h"

#include "UpdatePalette.h"
#include "core/ui/DialogCancel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumetra {

namespace {

QString rgb(const QColor& color) {
    return color.name(QColor::HexRgb);
}

} // namespace

UpdateDialogFrame::UpdateDialogFrame(QWidget* parent)
    : QFrame(parent)
    , m_column(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("updateDialog"));
    setFixedWidth(kWidth);
    // The rounded card is painted here; nothing is filled behind its corners.
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }")
                      .arg(rgb(update_palette::text())));
    m_column->setContentsMargins(28, 28, 28, 24);
    m_column->setSpacing(14);
    // As tall as the content and no taller; the host centres it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QPushButton* UpdateDialogFrame::dialogButton(const QString& text, const QString& name,
                                             std::function<void()> action) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; "
                                         "font-weight: 600; border: none; border-radius: 10px; "
                                         "padding: 9px 20px; }")
                              .arg(rgb(update_palette::accent()), rgb(update_palette::text())));
    connect(button, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action) {
            action();
        }
    });
    return button;
}

QPushButton* UpdateDialogFrame::laterButton(std::function<void()> action) {
    auto* button = new QPushButton(QStringLiteral("Later"), this);
    button->setObjectName(QStringLiteral("laterButton"));
    DialogCancel::mark(button);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: %1; border: none; "
                       "padding: 9px 16px; }")
            .arg(rgb(update_palette::secondaryText())));
    connect(button, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action) {
            action();
        }
    });
    return button;
}

QLabel* UpdateDialogFrame::title(const QString& text) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("dialogTitle"));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    return label;
}

QLabel* UpdateDialogFrame::message(const QString& text, bool secondary) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("dialogMessage"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setFixedWidth(kWidth - 56);
    if (secondary) {
        label->setStyleSheet(
            QStringLiteral("color: %1;").arg(rgb(update_palette::secondaryText())));
    }
    return label;
}

void UpdateDialogFrame::addButtonRow(const QList<QPushButton*>& buttons) {
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    for (QPushButton* button : buttons) {
        row->addWidget(button);
    }
    m_column->addSpacing(6);
    m_column->addLayout(row);
}

void UpdateDialogFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(update_palette::surface());
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}

} // namespace lumetra
