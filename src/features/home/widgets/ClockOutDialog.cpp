#include "ClockOutDialog.h"

#include "HomePalette.h"
#include "PillButton.h"
#include "core/ui/DialogCancel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace lumetra {

using namespace home::palette;

ClockOutDialog::ClockOutDialog(QWidget* parent)
    : QWidget(parent)
    , m_cancel(new PillButton(QStringLiteral("Cancel"),
                              {.ground = Qt::transparent,
                               .frame = color(kBorder),
                               .content = color(kTextLight),
                               .icon = std::nullopt,
                               .radius = 8,
                               .height = 36},
                              this))
    , m_confirm(new PillButton(QStringLiteral("Clock Out"),
                               {.ground = color(kPillGround),
                                .frame = color(kStop),
                                .content = color(kErrorText),
                                .icon = std::nullopt,
                                .radius = 8,
                                .height = 36},
                               this)) {
    setObjectName(QStringLiteral("clockOutDialog"));
    setAccessibleName(QStringLiteral("Clock Out"));
    // The rounded card is painted here; nothing is filled behind its corners.
    setAttribute(Qt::WA_TranslucentBackground);
    m_cancel->setObjectName(QStringLiteral("clockOutCancel"));
    DialogCancel::mark(m_cancel);
    m_confirm->setObjectName(QStringLiteral("clockOutConfirm"));
    setFixedSize(sizeHint());

    auto* title = new QLabel(QStringLiteral("Clock Out"), this);
    title->setObjectName(QStringLiteral("clockOutTitle"));
    title->setFont(textFont(kBodyText + 4, QFont::Bold));
    auto* text =
        new QLabel(QStringLiteral("Are you sure you want to clock out and sign out?"), this);
    text->setObjectName(QStringLiteral("clockOutText"));
    text->setWordWrap(true);
    text->setFont(textFont(kBodyText));
    for (QLabel* label : {title, text}) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText,
                     label == title ? color(kTextPrimary) : color(kTextLight));
        label->setPalette(pal);
    }
    setAccessibleDescription(text->text());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(12);
    column->addWidget(title);
    column->addWidget(text, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);

    connect(m_cancel, &QAbstractButton::clicked, this, [this] { answer(false); });
    connect(m_confirm, &QAbstractButton::clicked, this, [this] { answer(true); });
}

ClockOutDialog::~ClockOutDialog() {
    // Whoever awaits the answer must not wait forever for a dialog that is gone.
    m_going = true;
    answer(false);
}

void ClockOutDialog::answer(bool yes) {
    if (m_answered) {
        return;
    }
    m_answered = true;
    Q_EMIT answered(yes);
}

void ClockOutDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_cancel->setFocus(Qt::PopupFocusReason);
}

void ClockOutDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color(kBorder), 1));
    p.setBrush(color(kSurface));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

} // namespace lumetra
