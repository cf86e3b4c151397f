#include "StartGallery.h"

#include "Gallery.h"
#include "app/RootNavigator.h"
#include "app/RootWindow.h"
#include "core/VirtualClock.h"
#include "core/di/TextHolder.h"
#include "core/utils/Detached.h"
#include "data/api/HttpError.h"
#include "features/auth/AuthController.h"
#include "features/auth/AuthTransport.h"
#include "features/auth/LoginScreen.h"
#include "features/splash/SplashScreen.h"
#include "services/credentials/SecureStore.h"
#include "services/preferences/Preferences.h"

#include <QDate>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <qcoro/qcorosignal.h>

namespace lumetra::gallery {

namespace {

// Nothing is remembered: the splash finds no saved sign-in.
class EmptySecureStore final : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<void> write(QString, std::optional<QString>) override { co_return; }
    QCoro::Task<void> remove(QString) override { co_return; }
    QCoro::Task<void> deleteAll() override { co_return; }
};

// Every sign-in waits until the gallery lets it go, then the account server refuses the
// password: the picture of the running request comes first, the error box after it.
class HeldTransport final : public QObject, public AuthTransport {
    Q_OBJECT

public:
    QCoro::Task<HttpResponse> post(QString baseUrl, QString path, QJsonObject) override {
        co_await qCoro(this, &HeldTransport::released);
        RequestOptions request;
        request.method = "POST";
        request.baseUrl = QUrl(baseUrl);
        request.path = path;
        HttpResponse refusal;
        refusal.status = 401;
        refusal.url = request.url();
        throw HttpError(HttpError::Kind::badResponse, request, refusal,
                        QStringLiteral("Unauthorized"));
    }

Q_SIGNALS:
    void released();
};

} // namespace

bool shootStartScreens(Gallery& gallery) {
    QTemporaryDir dir;
    VirtualClock clock(QDateTime(QDate(2026, 3, 10), QTime(8, 55)).toMSecsSinceEpoch());
    TextHolder accessToken;
    TextHolder employeeId;
    TextHolder companyName;
    TextHolder apiKey;
    EmptySecureStore secrets;
    Preferences preferences(dir.filePath(QStringLiteral("prefs.ini")));
    HeldTransport transport;
    AuthController auth(AuthHolders{.accessToken = accessToken,
                                    .employeeId = employeeId,
                                    .companyName = companyName,
                                    .apiKey = apiKey},
                        secrets, preferences, transport);

    bool ok = true;
    RootWindow window;
    RootNavigator& navigator = *window.navigator();

    // The gallery's clock stands still, so the splash stays after its pause.
    auto* splash = new SplashScreen({.clock = clock,
                                     .auth = auth,
                                     .purge = []() -> QCoro::Task<void> { co_return; },
                                     .showHome = [] {},
                                     .showSignIn = [] {}});
    navigator.replaceWith(splash);
    window.resize(Gallery::kWidth, Gallery::kHeight);
    window.show();
    // Taken once the fade-in is through, however slowly this machine draws.
    auto* content = splash->findChild<QWidget*>(QStringLiteral("splashContent"));
    auto* fade =
        content ? qobject_cast<QGraphicsOpacityEffect*>(content->graphicsEffect()) : nullptr;
    if (!fade || !QTest::qWaitFor([fade] { return fade->opacity() >= 1.0; }, 10'000)) {
        return false;
    }
    ok = gallery.shoot(window, QStringLiteral("splash")) && ok;

    auto* login = new LoginScreen({.auth = auth, .showHome = [] {}});
    navigator.replaceWith(login);
    ok = gallery.shoot(window, QStringLiteral("sign-in")) && ok;

    auto* signIn = login->findChild<QPushButton*>(QStringLiteral("signInButton"));
    auto* email = login->findChild<QLineEdit*>(QStringLiteral("emailInput"));
    auto* password = login->findChild<QLineEdit*>(QStringLiteral("passwordInput"));
    if (!signIn || !email || !password) {
        return false;
    }
    signIn->click();
    ok = gallery.shoot(window, QStringLiteral("sign-in-field-messages")) && ok;

    email->setText(QStringLiteral("dana.demo@example.com"));
    password->setText(QStringLiteral("not-the-password"));
    signIn->click();
    ok = gallery.shoot(window, QStringLiteral("sign-in-signing-in")) && ok;

    Q_EMIT transport.released();
    ok = gallery.shoot(window, QStringLiteral("sign-in-error")) && ok;
    return ok;
}

} // namespace lumetra::gallery

#include "StartGallery.moc"
