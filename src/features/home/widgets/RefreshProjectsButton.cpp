#include "RefreshProjectsButton.h"

#include "HomePalette.h"
#include "VectorIcon.h"
#include "core/ui/Spinner.h"

#include <QPainter>
#include <QVariantAnimation>

namespace lumetra {

using namespace home::palette;

RefreshProjectsButton::RefreshProjectsButton(HomeActions actions, QWidget* parent)
    : HomeButton(parent)
    , m_actions(std::move(actions))
    , m_spinner(new Spinner(color(kAccent), 16, this))
    , m_fade(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("refreshProjects"));
    setLabel(QStringLiteral("Refresh Projects"));
    setFixedSize(40, 40);
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    m_spinner->hide();
    m_fade->setDuration(kHoverFadeMs);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_hover = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_actions.loadProjects) {
            m_actions.loadProjects();
        }
    });
}

void RefreshProjectsButton::setState(const HomeState& state) {
    const bool loading = state.isLoadingProjects;
    const bool enabled = !loading && !isTracking(state.trackingStatus);
    if (isEnabled() != enabled) {
        setEnabled(enabled);
        setCursor(enabled ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    }
    if (m_spinner->isVisibleTo(this) != loading) {
        m_spinner->setVisible(loading);
        setAccessibleDescription(loading ? QStringLiteral("Loading projects…") : QString());
        update();
    }
}

bool RefreshProjectsButton::showsSpinner() const {
    return m_spinner->isVisibleTo(this);
}

void RefreshProjectsButton::fadeTo(qreal target) {
    m_fade->stop();
    m_fade->setStartValue(m_hover);
    m_fade->setEndValue(target);
    m_fade->start();
}

void RefreshProjectsButton::enterEvent(QEnterEvent* event) {
    HomeButton::enterEvent(event);
    fadeTo(isEnabled() ? 1.0 : 0.0);
}

void RefreshProjectsButton::leaveEvent(QEvent* event) {
    HomeButton::leaveEvent(event);
    fadeTo(0.0);
}

void RefreshProjectsButton::changeEvent(QEvent* event) {
    HomeButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        fadeTo(isEnabled() && isHovered() ? 1.0 : 0.0);
    }
}

void RefreshProjectsButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor rest = color(kBorder);
    const QColor lit = color(kAccent);
    const qreal t = m_hover;
    const QColor frame = QColor::fromRgbF(rest.redF() + (lit.redF() - rest.redF()) * t,
                                          rest.greenF() + (lit.greenF() - rest.greenF()) * t,
                                          rest.blueF() + (lit.blueF() - rest.blueF()) * t);
    p.setPen(QPen(frame, 1));
    p.setBrush(isEnabled() ? color(kSurfaceRaised) : color(kDisabledGround));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
    if (!showsSpinner()) {
        QColor icon = color(kTextLight);
        if (!isEnabled()) {
            icon = color(kStopped);
        } else if (isHovered()) {
            icon = color(kTextPrimary);
        }
        VectorIcon::paint(p, QRectF(11, 11, 18, 18), VectorIcon::Kind::refresh, icon);
    }
    paintFocusRing(p, kCardRadius);
}

} // namespace lumetra
