#include "LoginScreen.h"

#include "AuthController.h"
#include "core/config/AppConfig.h"
#include "core/ui/Spinner.h"
#include "core/utils/Detached.h"
#include "features/common/LogoPixmap.h"
#include "features/common/ThemeTokens.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumetra {

namespace {

constexpr int kEyeSize = 32;
constexpr int kEyeIconPx = 18;
constexpr int kSpinnerDiameter = 20;

QString colour(QRgb rgb) {
    return QColor::fromRgb(rgb).name();
}

// An eye, struck through while the password is hidden; drawn at twice the size for dense
// screens.
QIcon eyeIcon(bool struckThrough) {
    const int scale = 2;
    QPixmap pixmap(kEyeIconPx * scale, kEyeIconPx * scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    QPen pen(QColor::fromRgb(theme::kMutedText), 1.6);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const qreal s = kEyeIconPx;
    QPainterPath outline;
    outline.moveTo(1.5, s / 2);
    outline.quadTo(s / 2, -0.5, s - 1.5, s / 2);
    outline.quadTo(s / 2, s + 0.5, 1.5, s / 2);
    painter.drawPath(outline);
    painter.drawEllipse(QPointF(s / 2, s / 2), 2.8, 2.8);
    if (struckThrough) {
        painter.drawLine(QPointF(3, 3), QPointF(s - 3, s - 3));
    }
    painter.end();
    pixmap.setDevicePixelRatio(scale);
    return QIcon(pixmap);
}

QLabel* fieldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;")
                             .arg(colour(theme::kMutedText))
                             .arg(theme::kSmallTextPx + 1));
    return label;
}

QLabel* fieldError(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;")
                             .arg(colour(theme::kLightRed))
                             .arg(theme::kSmallTextPx));
    label->hide();
    return label;
}

void showMessage(QLabel* label, const QString& message) {
    label->setText(message);
    label->setVisible(!message.isEmpty());
}

} // namespace

LoginScreen::LoginScreen(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_dependencies(std::move(dependencies)) {
    setObjectName(QStringLiteral("loginScreen"));
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("loginScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);

    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("loginPage"));
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addStretch();
    pageLayout->addWidget(buildCard(), 0, Qt::AlignHCenter);
    pageLayout->addStretch();
    scroll->setWidget(page);
    page->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    // Tab follows the reading order, top to bottom.
    setTabOrder(m_email, m_password);
    setTabOrder(m_password, m_eye);
    setTabOrder(m_eye, m_signIn);
    setFocusProxy(m_email);

    connect(&m_dependencies.auth, &AuthController::stateChanged, this,
            &LoginScreen::applyAuthState);
    applyAuthState();
}

LoginScreen::~LoginScreen() = default;

QWidget* LoginScreen::buildCard() {
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("loginCard"));
    card->setFixedWidth(theme::kSignInCardWidth);

    auto* logo = new QLabel(card);
    logo->setObjectName(QStringLiteral("loginLogo"));
    logo->setPixmap(logoPixmapOfHeight(theme::kSignInLogoHeight, this));
    logo->setAlignment(Qt::AlignCenter);
    logo->setAccessibleName(QStringLiteral("Lumetra"));

    auto* caption = new QLabel(QStringLiteral("Time Tracking Agent"), card);
    caption->setObjectName(QStringLiteral("loginCaption"));
    caption->setAlignment(Qt::AlignCenter);
    caption->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;")
                               .arg(colour(theme::kMutedText))
                               .arg(theme::kBodyTextPx));

    const QString version = AppConfig::version();
    auto* versionLine =
        new QLabel(version.isEmpty() ? QString() : QStringLiteral("v") + version, card);
    versionLine->setObjectName(QStringLiteral("versionLabel"));
    versionLine->setAlignment(Qt::AlignCenter);
    versionLine->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;")
                                   .arg(colour(theme::kMutedText))
                                   .arg(theme::kSmallTextPx));

    auto* emailLabel = fieldLabel(QStringLiteral("Email Address"), card);
    emailLabel->setObjectName(QStringLiteral("emailLabel"));
    m_email = new QLineEdit(card);
    m_email->setObjectName(QStringLiteral("emailInput"));
    m_email->setPlaceholderText(QStringLiteral("you@company.com"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_email->setAccessibleName(emailLabel->text());
    emailLabel->setBuddy(m_email);
    m_emailError = fieldError(QStringLiteral("emailError"), card);

    auto* passwordLabel = fieldLabel(QStringLiteral("Password"), card);
    passwordLabel->setObjectName(QStringLiteral("passwordLabel"));
    QWidget* passwordField = buildPasswordField();
    passwordField->setParent(card);
    passwordLabel->setBuddy(m_password);
    m_passwordError = fieldError(QStringLiteral("passwordError"), card);

    m_errorBox = new QLabel(card);
    m_errorBox->setObjectName(QStringLiteral("signInError"));
    // The text may come from the server: never read as markup.
    m_errorBox->setTextFormat(Qt::PlainText);
    m_errorBox->setWordWrap(true);
    m_errorBox->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorBox->setStyleSheet(
        QStringLiteral("QLabel#signInError { background-color: %1; border: 1px solid %2;"
                       " border-radius: 8px; color: %3; font-size: %4px; padding: 10px; }")
            .arg(colour(theme::kErrorBoxBackground), colour(theme::kErrorBoxBorder),
                 colour(theme::kLightRed))
            .arg(theme::kErrorTextPx));
    m_errorBox->hide();

    m_signIn = new QPushButton(QStringLiteral("Sign In"), card);
    m_signIn->setObjectName(QStringLiteral("signInButton"));
    m_signIn->setAccessibleName(QStringLiteral("Sign In"));
    m_signIn->setFixedHeight(theme::kSignInButtonHeight);
    m_signIn->setAutoDefault(false);
    m_spinner = new Spinner(Qt::white, kSpinnerDiameter, m_signIn);
    m_spinner->setObjectName(QStringLiteral("signInSpinner"));
    m_spinner->hide();
    auto* inButton = new QHBoxLayout(m_signIn);
    inButton->setContentsMargins(0, 0, 0, 0);
    inButton->addWidget(m_spinner, 0, Qt::AlignCenter);
    connect(m_signIn, &QPushButton::clicked, this,
            [this] { runDetached(submit(), QStringLiteral("sign-in")); });
    connect(m_password, &QLineEdit::returnPressed, this,
            [this] { runDetached(submit(), QStringLiteral("sign-in")); });

    auto* column = new QVBoxLayout(card);
    column->setSpacing(6);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    column->addWidget(caption);
    column->addWidget(versionLine);
    column->addSpacing(18);
    column->addWidget(emailLabel);
    column->addWidget(m_email);
    column->addWidget(m_emailError);
    column->addSpacing(8);
    column->addWidget(passwordLabel);
    column->addWidget(passwordField);
    column->addWidget(m_passwordError);
    column->addSpacing(12);
    column->addWidget(m_errorBox);
    column->addSpacing(4);
    column->addWidget(m_signIn);
    return card;
}

QWidget* LoginScreen::buildPasswordField() {
    m_password = new QLineEdit;
    m_password->setObjectName(QStringLiteral("passwordInput"));
    m_password->setPlaceholderText(QStringLiteral("••••••••"));
    m_password->setAccessibleName(QStringLiteral("Password"));
    m_password->setTextMargins(0, 0, kEyeSize, 0);
    m_eye = new QToolButton(m_password);
    m_eye->setObjectName(QStringLiteral("passwordVisibility"));
    m_eye->setCursor(Qt::ArrowCursor);
    m_eye->setFocusPolicy(Qt::StrongFocus);
    m_eye->setAutoRaise(true);
    m_eye->setIconSize(QSize(kEyeIconPx, kEyeIconPx));
    m_eye->setFixedSize(kEyeSize, kEyeSize);
    m_eye->setCheckable(true);
    m_eye->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"
                                        "QToolButton:focus { border: 1px solid %1;"
                                        " border-radius: 6px; }")
                             .arg(colour(theme::kPrimary)));
    connect(m_eye, &QToolButton::clicked, this, [this] { setObscurePassword(!m_obscurePassword); });
    m_password->installEventFilter(this);
    setObscurePassword(true);
    return m_password;
}

bool LoginScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_password && event->type() == QEvent::Resize) {
        placeEyeButton();
    }
    return QWidget::eventFilter(watched, event);
}

void LoginScreen::placeEyeButton() {
    const QRect field = m_password->rect();
    m_eye->move(field.right() - kEyeSize - 4, (field.height() - kEyeSize) / 2);
}

void LoginScreen::setObscurePassword(bool obscure) {
    m_obscurePassword = obscure;
    m_password->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
    m_eye->setIcon(eyeIcon(obscure));
    m_eye->setChecked(!obscure);
    const QString label =
        obscure ? QStringLiteral("Show password") : QStringLiteral("Hide password");
    m_eye->setToolTip(label);
    m_eye->setAccessibleName(label);
    m_eye->setAccessibleDescription(obscure ? QStringLiteral("The password is hidden")
                                            : QStringLiteral("The password is shown"));
}

bool LoginScreen::validate() {
    const bool emailValid = m_email->text().contains(QLatin1Char('@'));
    const bool passwordValid = !m_password->text().isEmpty();
    showMessage(m_emailError, emailValid ? QString() : QString::fromLatin1(kInvalidEmail));
    showMessage(m_passwordError,
                passwordValid ? QString() : QString::fromLatin1(kPasswordRequired));
    m_email->setAccessibleDescription(m_emailError->text());
    m_password->setAccessibleDescription(m_passwordError->text());
    if (!emailValid) {
        m_email->setFocus(Qt::OtherFocusReason);
    } else if (!passwordValid) {
        m_password->setFocus(Qt::OtherFocusReason);
    }
    return emailValid && passwordValid;
}

QCoro::Task<void> LoginScreen::submit() {
    // Enter in the password field must not start a second sign-in beside the running one.
    if (m_dependencies.auth.state().isLoading()) {
        co_return;
    }
    if (!validate()) {
        co_return;
    }
    const QPointer<LoginScreen> self(this);
    const std::function<void()> showHome = m_dependencies.showHome;
    const bool signedIn =
        co_await m_dependencies.auth.login(m_email->text().trimmed(), m_password->text());
    if (signedIn && self) {
        showHome();
    }
}

void LoginScreen::applyAuthState() {
    const AuthState& state = m_dependencies.auth.state();
    const QString error = state.error().value_or(QString());
    showMessage(m_errorBox, error);
    m_errorBox->setAccessibleName(error);

    const bool loading = state.isLoading();
    m_signIn->setEnabled(!loading);
    m_signIn->setText(loading ? QString() : QStringLiteral("Sign In"));
    m_signIn->setAccessibleDescription(loading ? QStringLiteral("Signing in") : QString());
    m_spinner->setVisible(loading);
}

} // namespace lumetra
