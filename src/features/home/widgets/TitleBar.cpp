#include "TitleBar.h"

#include "HomePalette.h"
#include "PillButton.h"
#include "TitleBarButton.h"
#include "VectorIcon.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace lumetra {

using namespace home::palette;

namespace {
const QString kTitle = QStringLiteral("Lumetra Time Tracking Agent");
constexpr int kClockIconX = 52;
constexpr int kIconSide = 20;
} // namespace

TitleBar::TitleBar(Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("titleBar"));
    setFixedHeight(kTitleBarHeight);
    setAccessibleName(kTitle);

    m_menu = new TitleBarButton(VectorIcon::Kind::menu, QStringLiteral("Menu"),
                                color(kHoverGreyBlue), this);
    m_menu->setObjectName(QStringLiteral("menuButton"));
    m_clockOut = new PillButton(QStringLiteral("Clock Out"),
                                {.ground = color(kPillGround),
                                 .frame = color(kStop),
                                 .content = color(kErrorText),
                                 .icon = VectorIcon::Kind::power,
                                 .radius = 14,
                                 .height = 28},
                                this);
    m_clockOut->setObjectName(QStringLiteral("clockOutButton"));
    m_minimize = new TitleBarButton(VectorIcon::Kind::minus, QStringLiteral("Minimize"),
                                    color(kHoverGreyBlue), this);
    m_minimize->setObjectName(QStringLiteral("minimizeButton"));
    m_close = new TitleBarButton(VectorIcon::Kind::close, QStringLiteral("Minimize to tray"),
                                 color(kHoverRed), this);
    m_close->setObjectName(QStringLiteral("closeButton"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(8);
    row->addWidget(m_menu);
    // The clock icon and the title are painted; this keeps their room.
    row->addSpacing(QFontMetrics(textFont(kTitleText, QFont::DemiBold)).horizontalAdvance(kTitle) +
                    kIconSide + 20);
    row->addStretch(1);
    row->addWidget(m_clockOut);
    row->addSpacing(6);
    row->addWidget(m_minimize);
    row->addWidget(m_close);

    connect(m_menu, &QAbstractButton::clicked, this, [this] { m_actions.openMenu(); });
    connect(m_clockOut, &QAbstractButton::clicked, this, [this] { m_actions.clockOut(); });
    connect(m_minimize, &QAbstractButton::clicked, this, [this] { window()->showMinimized(); });
    connect(m_close, &QAbstractButton::clicked, this, &TitleBar::closeToTray);
}

void TitleBar::closeToTray() {
    if (m_actions.hasTray && m_actions.hasTray()) {
        window()->hide();
    } else {
        window()->showMinimized();
    }
}

void TitleBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), color(kTitleBar));
    p.setPen(color(kDivider));
    p.drawLine(0, height() - 1, width(), height() - 1);
    const QRectF icon(kClockIconX, (height() - kIconSide) / 2.0, kIconSide, kIconSide);
    VectorIcon::paint(p, icon, VectorIcon::Kind::clock, color(kAccent));
    p.setPen(color(kTextPrimary));
    p.setFont(textFont(kTitleText, QFont::DemiBold));
    const int textX = kClockIconX + kIconSide + 10;
    p.drawText(QRect(textX, 0, m_clockOut->x() - textX - 8, height()),
               Qt::AlignVCenter | Qt::AlignLeft, kTitle);
}

void TitleBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_manualDrag = false;
        m_pressOffset = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TitleBar::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    if (m_manualDrag) {
        window()->move(event->globalPosition().toPoint() - m_pressOffset);
        return;
    }
    // The window manager moves the window from the first movement on; one that cannot
    // (no support for the move request) gets a plain follow-the-pointer move instead.
    QWindow* handle = window()->windowHandle();
    if (handle && handle->startSystemMove()) {
        m_pressed = false;
        return;
    }
    m_manualDrag = true;
    window()->move(event->globalPosition().toPoint() - m_pressOffset);
}

void TitleBar::mouseReleaseEvent(QMouseEvent* event) {
    m_pressed = false;
    m_manualDrag = false;
    QWidget::mouseReleaseEvent(event);
}

} // namespace lumetra
