#include "TaskRow.h"

#include "ActionButton.h"
#include "AutoStartSwitch.h"
#include "HomePalette.h"
#include "PulsingDot.h"

#include <QPainter>

namespace lumetra {

using namespace home::palette;

namespace {
constexpr int kDotGap = 8;
} // namespace

QString TaskRow::shortTaskId(const QString& taskId) {
    if (taskId.size() <= 6) {
        return taskId;
    }
    return QStringLiteral("…") + taskId.right(4);
}

TaskRow::TaskRow(Callbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , m_callbacks(std::move(callbacks))
    , m_action(new ActionButton(this))
    , m_switch(new AutoStartSwitch(this))
    , m_dot(new PulsingDot(this)) {
    setObjectName(QStringLiteral("taskRow"));
    m_action->setObjectName(QStringLiteral("taskAction"));
    m_switch->setObjectName(QStringLiteral("taskAutoStart"));
    setFixedHeight(kTaskRowHeight);
    m_dot->hide();
    connect(m_action, &QAbstractButton::clicked, this, [this] {
        if (m_data.isActive) {
            m_callbacks.onStop();
        } else {
            m_callbacks.onStart(m_data.task);
        }
    });
    connect(m_switch, &QAbstractButton::clicked, this,
            [this] { m_callbacks.onToggleAutoStart(m_data.task); });
}

void TaskRow::setData(const Data& data) {
    if (m_hasData && data == m_data) {
        return;
    }
    m_hasData = true;
    m_data = data;
    if (data.isActive) {
        m_action->setLook(VectorIcon::Kind::stop, color(kStop));
        m_action->setEnabled(true);
        m_action->setLabel(QStringLiteral("Stop ") + data.task.title);
    } else {
        m_action->setLook(VectorIcon::Kind::play, color(kAccent));
        m_action->setEnabled(!data.isBusy);
        m_action->setLabel(QStringLiteral("Start ") + data.task.title);
    }
    m_switch->setOn(data.isAutoStart);
    m_dot->setVisible(data.isActive);
    setAccessibleName(data.task.taskId + QStringLiteral(" ") + data.task.title +
                      QStringLiteral(", ") + data.task.burnedFormatted());
    setAccessibleDescription(data.isActive ? QStringLiteral("Running") : QString());
    place();
    update();
}

void TaskRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void TaskRow::place() {
    const int actX = width() - kBoltColumn - kActColumn;
    m_action->move(actX + (kActColumn - m_action->width()) / 2,
                   (height() - m_action->height()) / 2);
    m_switch->move(width() - kBoltColumn + (kBoltColumn - m_switch->width()) / 2,
                   (height() - m_switch->height()) / 2);
    m_dot->move(kIdColumn + 2, (height() - m_dot->height()) / 2);
}

void TaskRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool active = m_data.isActive;
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (active) {
        p.setPen(QPen(color(kActiveRowFrame), 1));
        p.setBrush(color(kActiveRowGround));
    } else {
        p.setPen(QPen(color(kDivider), 1));
        p.setBrush(color(kSurface));
    }
    p.drawRoundedRect(frame, 8, 8);

    const QFont textFontNow = textFont(kSmallText + 1, active ? QFont::DemiBold : QFont::Normal);
    p.setFont(textFontNow);
    const QFontMetrics metrics(textFontNow);
    p.setFont(textFont(kSmallText - 1, active ? QFont::DemiBold : QFont::Normal));
    p.setPen(active ? color(kActiveId) : color(kTextMuted));
    p.drawText(QRect(8, 0, kIdColumn - 10, height()), Qt::AlignVCenter | Qt::AlignLeft,
               shortTaskId(m_data.task.taskId));
    p.setFont(textFontNow);

    const int timeX = width() - kBoltColumn - kActColumn - kTimeColumn;
    int titleX = kIdColumn;
    if (active) {
        titleX += m_dot->width() + kDotGap;
    }
    const QRect titleArea(titleX, 0, timeX - titleX - 6, height());
    p.setPen(active ? color(kTextPrimary) : color(kTextLight));
    p.drawText(titleArea, Qt::AlignVCenter | Qt::AlignLeft,
               metrics.elidedText(m_data.task.title, Qt::ElideRight, titleArea.width()));
    p.setPen(active ? color(kWork) : color(kTextMuted));
    p.drawText(QRect(timeX, 0, kTimeColumn, height()), Qt::AlignCenter,
               m_data.task.burnedFormatted());
}

} // namespace lumetra
