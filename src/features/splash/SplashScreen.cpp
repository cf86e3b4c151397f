#include "SplashScreen.h"

#include "core/Clock.h"
#include "core/ui/Spinner.h"
#include "core/utils/Detached.h"
#include "core/utils/ErrorText.h"
#include "features/auth/AuthController.h"
#include "features/common/LogoPixmap.h"
#include "features/common/ThemeTokens.h"

#include <QDebug>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace lumetra {

namespace {

constexpr int kSpinnerDiameter = 24;

// The usual ease-in: slow start, full speed at the end.
QEasingCurve easeIn() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(1.0, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

SplashScreen::SplashScreen(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_dependencies(std::move(dependencies)) {
    setObjectName(QStringLiteral("splashScreen"));
    setAccessibleName(QStringLiteral("Starting Lumetra Time Tracking Agent"));

    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("splashContent"));
    auto* logo = new QLabel(content);
    logo->setObjectName(QStringLiteral("splashLogo"));
    logo->setPixmap(logoPixmap(theme::kSplashLogoWidth, this));
    logo->setAlignment(Qt::AlignCenter);
    logo->setAccessibleName(QStringLiteral("Lumetra"));
    auto* caption = new QLabel(QStringLiteral("Time Tracking Agent"), content);
    caption->setObjectName(QStringLiteral("splashCaption"));
    caption->setAlignment(Qt::AlignCenter);
    caption->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;")
                               .arg(QColor::fromRgb(theme::kMutedText).name())
                               .arg(theme::kSplashCaptionPx));
    auto* spinner = new Spinner(QColor::fromRgb(theme::kPrimary), kSpinnerDiameter, content);
    spinner->setObjectName(QStringLiteral("splashSpinner"));

    auto* column = new QVBoxLayout(content);
    column->setSpacing(16);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addWidget(caption, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(spinner, 0, Qt::AlignHCenter);

    auto* outer = new QVBoxLayout(this);
    outer->addStretch();
    outer->addWidget(content, 0, Qt::AlignCenter);
    outer->addStretch();

    auto* opacity = new QGraphicsOpacityEffect(content);
    opacity->setOpacity(0.0);
    content->setGraphicsEffect(opacity);
    m_fadeIn = new QPropertyAnimation(opacity, "opacity", this);
    m_fadeIn->setStartValue(0.0);
    m_fadeIn->setEndValue(1.0);
    m_fadeIn->setDuration(kFadeInMs);
    m_fadeIn->setEasingCurve(easeIn());
}

SplashScreen::~SplashScreen() = default;

void SplashScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_started) {
        return;
    }
    m_started = true;
    m_fadeIn->start();
    runDetached(start(), QStringLiteral("the splash screen"));
}

void SplashScreen::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // The moment the employee first sees the agent; the start-up benchmark waits for it.
    if (!m_painted) {
        m_painted = true;
        qInfo().noquote() << QStringLiteral("[Splash] First frame painted");
    }
}

QCoro::Task<void> SplashScreen::start() {
    const QPointer<SplashScreen> self(this);
    Clock& clock = m_dependencies.clock;
    AuthController& auth = m_dependencies.auth;
    try {
        co_await m_dependencies.purge();
    } catch (const std::exception& e) {
        // The purge keeps its own failures; anything that still escapes must not hold the
        // start up.
        qWarning().noquote() << QStringLiteral("[Splash] Purge failed: ") + errorText(e);
    }
    if (!self) {
        co_return;
    }
    try {
        co_await auth.loadSavedSession();
    } catch (const std::exception& e) {
        // The restore reports its own failures; whatever escapes it sends the employee to
        // the sign-in form instead of leaving them on the splash.
        qWarning().noquote() << QStringLiteral("[Splash] Saved sign-in not restored: ") +
                                    errorText(e);
    }
    if (!self) {
        co_return;
    }
    // A timer rather than an awaited sleep: a splash that goes during the pause leaves no
    // suspended work behind.
    clock.singleShot(kPauseMs, this, [this] { route(); });
}

void SplashScreen::route() {
    if (m_dependencies.auth.isLoggedIn()) {
        m_dependencies.showHome();
    } else {
        m_dependencies.showSignIn();
    }
}

} // namespace lumetra
