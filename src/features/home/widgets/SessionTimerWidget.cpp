#include "SessionTimerWidget.h"

#include "ElidedLabel.h"
#include "HomePalette.h"
#include "PillButton.h"
#include "core/utils/PlatformUtils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace lumetra {

using namespace home::palette;

namespace {

void setTextColor(QLabel* label, const QColor& c) {
    QPalette pal = label->palette();
    if (pal.color(QPalette::WindowText) != c) {
        pal.setColor(QPalette::WindowText, c);
        label->setPalette(pal);
    }
}

void setTextIfChanged(QLabel* label, const QString& text) {
    if (label->text() != text) {
        label->setText(text);
    }
}

} // namespace

QString SessionTimerWidget::statusLabel(TrackingStatus status) {
    switch (status) {
    case TrackingStatus::running:
        return QStringLiteral("WORK");
    case TrackingStatus::idle:
        return QStringLiteral("IDLE");
    case TrackingStatus::onBreak:
        return QStringLiteral("BREAK");
    case TrackingStatus::stopped:
        break;
    }
    return QStringLiteral("STOPPED");
}

QColor SessionTimerWidget::statusColor(TrackingStatus status) {
    switch (status) {
    case TrackingStatus::running:
        return color(kWork);
    case TrackingStatus::idle:
        return color(kIdle);
    case TrackingStatus::onBreak:
        return color(kBreak);
    case TrackingStatus::stopped:
        break;
    }
    return color(kStopped);
}

SessionTimerWidget::SessionTimerWidget(std::function<void()> onStop, QWidget* parent)
    : QWidget(parent)
    , m_onStop(std::move(onStop))
    , m_statusLabel(new QLabel(this))
    , m_chip(new ElidedLabel(this))
    , m_clock(new QLabel(this))
    , m_today(new QLabel(this))
    , m_hint(new QLabel(QStringLiteral("Select a task to start tracking"), this))
    , m_stop(new PillButton(QStringLiteral("Stop"),
                            {.ground = color(kStop),
                             .frame = color(kStop),
                             .content = color(kTextPrimary),
                             .icon = VectorIcon::Kind::stop},
                            this))
    , m_stopTask(new PillButton(QStringLiteral("Stop Task"),
                                {.ground = Qt::transparent,
                                 .frame = color(kStop),
                                 .content = color(kStop),
                                 .icon = VectorIcon::Kind::stop},
                                this))
    , m_error(new QLabel(this)) {
    setObjectName(QStringLiteral("sessionTimer"));
    m_statusLabel->setObjectName(QStringLiteral("timerStatus"));
    m_chip->setObjectName(QStringLiteral("timerTaskChip"));
    m_clock->setObjectName(QStringLiteral("timerClock"));
    m_today->setObjectName(QStringLiteral("timerToday"));
    m_hint->setObjectName(QStringLiteral("timerHint"));
    m_stop->setObjectName(QStringLiteral("timerStop"));
    m_stopTask->setObjectName(QStringLiteral("timerStopTask"));
    m_error->setObjectName(QStringLiteral("timerError"));

    m_statusLabel->setFont(textFont(kSmallText, QFont::Bold, 1.5));
    m_chip->setFont(textFont(kSmallText - 1, QFont::DemiBold));
    m_chip->setTextColor(color(kTextLight));
    m_chip->setContentsMargins(8, 2, 8, 2);
    m_chip->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    // As wide as its title, up to a limit; longer titles are cut.
    m_chip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_chip->setMaximumWidth(210);
    QFont clockFont = textFont(kClockText, QFont::Bold);
    clockFont.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    clockFont.setStyleHint(QFont::Monospace);
    m_clock->setFont(clockFont);
    m_clock->setAlignment(Qt::AlignCenter);
    setTextColor(m_clock, color(kTextPrimary));
    m_today->setFont(textFont(kSmallText));
    m_today->setAlignment(Qt::AlignCenter);
    setTextColor(m_today, color(kTextMuted));
    m_hint->setFont(textFont(kSmallText));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setContentsMargins(10, 7, 10, 7);
    setTextColor(m_hint, color(kTextMuted));
    m_error->setFont(textFont(kSmallText));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    setTextColor(m_error, color(kErrorText));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);
    auto* statusRow = new QHBoxLayout();
    statusRow->setSpacing(8);
    statusRow->addSpacing(12);
    statusRow->addWidget(m_statusLabel);
    statusRow->addStretch(1);
    statusRow->addWidget(m_chip, 0);
    column->addLayout(statusRow);
    column->addWidget(m_clock);
    column->addWidget(m_today);
    auto* actionRow = new QHBoxLayout();
    actionRow->addStretch(1);
    actionRow->addWidget(m_hint);
    actionRow->addWidget(m_stop);
    actionRow->addWidget(m_stopTask);
    actionRow->addStretch(1);
    column->addLayout(actionRow);
    column->addWidget(m_error);

    for (PillButton* button : {m_stop, m_stopTask}) {
        connect(button, &QAbstractButton::clicked, this, [this] {
            if (m_onStop) {
                m_onStop();
            }
        });
    }
    setState(HomeState{});
}

void SessionTimerWidget::setState(const HomeState& state) {
    const TrackingStatus status = state.trackingStatus;
    const QColor statusC = statusColor(status);
    if (m_status != status) {
        m_status = status;
        update();
    }
    setTextIfChanged(m_statusLabel, statusLabel(status));
    setTextColor(m_statusLabel, statusC);

    const bool chip = state.activeTask.has_value();
    if (chip) {
        m_chip->setTextIfChanged(state.activeTask->title);
    }
    m_chip->setVisible(chip);

    setTextIfChanged(m_clock, PlatformUtils::formatDuration(state.elapsedSeconds));
    setTextIfChanged(m_today, QStringLiteral("Work today: ") +
                                  PlatformUtils::formatDuration(state.todayTotalSeconds));

    const bool noTask = !state.activeTask.has_value();
    const bool hint = noTask && status == TrackingStatus::stopped;
    const bool stop =
        noTask && (status == TrackingStatus::running || status == TrackingStatus::idle);
    const bool stopTask = !noTask && status == TrackingStatus::running;
    m_hint->setVisible(hint);
    m_stop->setVisible(stop);
    m_stopTask->setVisible(stopTask);
    m_stop->setEnabled(!state.isLoading);
    m_stopTask->setEnabled(!state.isLoading);

    setTextIfChanged(m_error, state.error.value_or(QString()));
    m_error->setVisible(state.error.has_value());
}

QString SessionTimerWidget::statusText() const {
    return m_statusLabel->text();
}

QString SessionTimerWidget::clockText() const {
    return m_clock->text();
}

QString SessionTimerWidget::todayText() const {
    return m_today->text();
}

QString SessionTimerWidget::chipText() const {
    return m_chip->isVisibleTo(this) ? m_chip->text() : QString();
}

QString SessionTimerWidget::hintText() const {
    return m_hint->isVisibleTo(this) ? m_hint->text() : QString();
}

QString SessionTimerWidget::errorText() const {
    return m_error->isVisibleTo(this) ? m_error->text() : QString();
}

void SessionTimerWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool tracking = isTracking(m_status);
    const QColor statusC = statusColor(m_status);
    QColor border = tracking ? statusC : color(kBorder);
    if (tracking) {
        border.setAlphaF(0.4f);
    }
    const qreal penWidth = tracking ? 1.5 : 1.0;
    p.setPen(QPen(border, penWidth));
    p.setBrush(color(kSurface));
    const qreal inset = penWidth / 2;
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kCardRadius,
                      kCardRadius);

    // The status dot sits in the room left before the label.
    const QRect label = m_statusLabel->geometry();
    p.setPen(Qt::NoPen);
    p.setBrush(statusC);
    p.drawEllipse(QPointF(label.left() - 10, label.center().y() + 0.5), 4, 4);

    if (m_chip->isVisible()) {
        p.setBrush(color(kSurfaceRaised));
        p.setPen(QPen(color(kBorder), 1));
        p.drawRoundedRect(QRectF(m_chip->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
    if (m_hint->isVisible()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(color(kBorder), 1, Qt::DashLine));
        p.drawRoundedRect(QRectF(m_hint->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
}

} // namespace lumetra
