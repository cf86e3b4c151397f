#include "core/config/AppConfig.h"
#include "core/ui/Spinner.h"
#include "features/auth/LoginScreen.h"
#include "support/AuthFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

using namespace lumetra;
using namespace lumetra::test;

namespace {

const char* const kGoodExchange =
    R"({"access":"a","refresh":"r","emp_id":7,"full_name":"Ann","company_name":"Acme"})";

// A sign-in form on a scripted controller, in its own window.
struct Form {
    AuthFixture f;
    int homeShown = 0;
    QWidget window;
    LoginScreen* screen = new LoginScreen(
        LoginScreen::Dependencies{.auth = *f.controller, .showHome = [this] { ++homeShown; }},
        &window);

    Form() {
        window.resize(1024, 622);
        screen->resize(window.size());
        window.show();
        window.activateWindow();
    }

    template <class T>
    T* find(const char* name) const {
        return screen->findChild<T*>(QString::fromLatin1(name));
    }
    QLineEdit* email() const { return find<QLineEdit>("emailInput"); }
    QLineEdit* password() const { return find<QLineEdit>("passwordInput"); }
    QPushButton* signIn() const { return find<QPushButton>("signInButton"); }
    QToolButton* eye() const { return find<QToolButton>("passwordVisibility"); }
    QLabel* label(const char* name) const { return find<QLabel>(name); }
    // What a person sees under a field: nothing while it is hidden.
    QString shown(const char* name) const {
        QLabel* l = label(name);
        return l->isVisible() ? l->text() : QString();
    }
    void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->clear();
        QTest::keyClicks(field, text);
    }
};

QString accessibleName(QWidget* widget) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

} // namespace

class LoginScreenTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void validatesOnSubmitOnly_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<QString>("emailError");
        QTest::addColumn<QString>("passwordError");
        QTest::addColumn<QString>("sentEmail");
        QTest::newRow("no @") << "ann.example.com"
                              << "secret" << false << "Enter a valid email"
                              << ""
                              << "";
        QTest::newRow("empty password") << "ann@example.com"
                                        << "" << false << ""
                                        << "Password is required"
                                        << "";
        QTest::newRow("both empty") << ""
                                    << "" << true << "Enter a valid email"
                                    << "Password is required"
                                    << "";
        QTest::newRow("blanks around the address, button") << "  ann@example.com  "
                                                           << " pass word " << false << ""
                                                           << ""
                                                           << "ann@example.com";
        QTest::newRow("Enter in the password field") << "ann@example.com"
                                                     << "secret" << true << ""
                                                     << ""
                                                     << "ann@example.com";
    }
    void validatesOnSubmitOnly() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, byEnter);
        QFETCH(QString, emailError);
        QFETCH(QString, passwordError);
        QFETCH(QString, sentEmail);
        Form form;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        form.f.scriptLogin(jsonObject(kGoodExchange));

        form.type(form.email(), email);
        form.type(form.password(), password);
        // Typing alone judges nothing.
        QCOMPARE(form.shown("emailError"), QString());
        QCOMPARE(form.shown("passwordError"), QString());

        if (byEnter) {
            QTest::keyClick(form.password(), Qt::Key_Return);
        } else {
            QTest::mouseClick(form.signIn(), Qt::LeftButton);
        }

        QCOMPARE(form.shown("emailError"), emailError);
        QCOMPARE(form.shown("passwordError"), passwordError);
        if (sentEmail.isEmpty()) {
            QCOMPARE(form.f.transport.requests().size(), 0);
            QCOMPARE(form.homeShown, 0);
        } else {
            QTRY_COMPARE(form.homeShown, 1);
            const QJsonObject body = form.f.transport.requests().first().body;
            QCOMPARE(body.value(QStringLiteral("username")).toString(), sentEmail);
            QCOMPARE(body.value(QStringLiteral("password")).toString(), password);
        }
    }

    void busyWhileSigningIn() {
        Form form;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        form.f.scriptLogin(jsonObject(kGoodExchange));
        form.f.transport.hold(kExchange);
        form.type(form.email(), QStringLiteral("ann@example.com"));
        form.type(form.password(), QStringLiteral("secret"));

        QTest::mouseClick(form.signIn(), Qt::LeftButton);
        QTRY_COMPARE(form.f.transport.requests().size(), 2);
        QVERIFY(!form.signIn()->isEnabled());
        QCOMPARE(form.signIn()->text(), QString());
        auto* spinner = form.find<Spinner>("signInSpinner");
        QVERIFY(spinner->isVisible());
        QVERIFY(spinner->isTurning());
        QCOMPARE(accessibleName(form.signIn()), QStringLiteral("Sign In"));

        // Neither the button nor Enter starts a second sign-in.
        QTest::mouseClick(form.signIn(), Qt::LeftButton);
        QTest::keyClick(form.password(), Qt::Key_Return);
        QTest::qWait(20);
        QCOMPARE(form.f.transport.requests().size(), 2);

        form.f.transport.release();
        QTRY_COMPARE(form.homeShown, 1);
        QVERIFY(form.signIn()->isEnabled());
        QCOMPARE(form.signIn()->text(), QStringLiteral("Sign In"));
        QVERIFY(!spinner->isVisible());
    }

    void failureShowsTheMessage() {
        Form form;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        form.f.transport.fail(kPasswordCheck, HttpError::Kind::badResponse, 401);
        form.type(form.email(), QStringLiteral("ann@example.com"));
        form.type(form.password(), QStringLiteral("wrong"));
        QCOMPARE(form.shown("signInError"), QString());

        QTest::mouseClick(form.signIn(), Qt::LeftButton);

        QTRY_COMPARE(form.shown("signInError"), QStringLiteral("Invalid email or password."));
        QCOMPARE(accessibleName(form.label("signInError")),
                 QStringLiteral("Invalid email or password."));
        QCOMPARE(form.homeShown, 0);
        QVERIFY(form.signIn()->isEnabled());
    }

    // A server's reason is shown as the text it is, never as markup.
    void serverReasonIsPlainText() {
        Form form;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        const QString reason = QStringLiteral("<b>Blocked</b> &amp; <a href=\"https://x\">see</a>");
        form.f.transport.fail(kPasswordCheck, HttpError::Kind::badResponse, 403,
                              QJsonObject{{QStringLiteral("detail"), reason}});
        form.type(form.email(), QStringLiteral("ann@example.com"));
        form.type(form.password(), QStringLiteral("pw"));

        QTest::mouseClick(form.signIn(), Qt::LeftButton);

        QTRY_COMPARE(form.shown("signInError"), reason);
        QCOMPARE(form.label("signInError")->textFormat(), Qt::PlainText);
        QCOMPARE(form.label("emailError")->textFormat(), Qt::PlainText);
        QCOMPARE(form.label("passwordError")->textFormat(), Qt::PlainText);
    }

    void eyeShowsAndHidesThePassword() {
        Form form;
        form.type(form.password(), QStringLiteral("secret"));
        QVERIFY(form.screen->obscurePassword());
        QCOMPARE(form.password()->echoMode(), QLineEdit::Password);
        QCOMPARE(form.eye()->toolTip(), QStringLiteral("Show password"));

        QTest::mouseClick(form.eye(), Qt::LeftButton);
        QVERIFY(!form.screen->obscurePassword());
        QCOMPARE(form.password()->echoMode(), QLineEdit::Normal);
        QCOMPARE(accessibleName(form.eye()), QStringLiteral("Hide password"));
        QVERIFY(QAccessible::queryAccessibleInterface(form.eye())->state().checked);

        form.eye()->setFocus();
        QTest::keyClick(form.eye(), Qt::Key_Space);
        QVERIFY(form.screen->obscurePassword());
        QCOMPARE(accessibleName(form.eye()), QStringLiteral("Show password"));
        QCOMPARE(form.password()->text(), QStringLiteral("secret"));
    }

    void versionComesFromTheBuild() {
        Form form;
        QVERIFY(!AppConfig::version().isEmpty());
        QCOMPARE(form.label("versionLabel")->text(), QStringLiteral("v") + AppConfig::version());
    }

    void everyControlIsNamed_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("e-mail") << "emailInput"
                                << "Email Address";
        QTest::newRow("password") << "passwordInput"
                                  << "Password";
        QTest::newRow("eye") << "passwordVisibility"
                             << "Show password";
        QTest::newRow("button") << "signInButton"
                                << "Sign In";
    }
    void everyControlIsNamed() {
        QFETCH(QString, control);
        QFETCH(QString, name);
        Form form;
        auto* widget = form.screen->findChild<QWidget*>(control);
        QVERIFY(widget);
        QCOMPARE(accessibleName(widget), name);
        QVERIFY(widget->focusPolicy() & Qt::TabFocus);
    }

    void tabFollowsTheReadingOrder() {
        Form form;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        form.email()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), form.email());
        const QList<QWidget*> order{form.password(), form.eye(), form.signIn(), form.email()};
        for (QWidget* next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        // Enter and Space act on the focused button as a click would.
        form.f.scriptLogin(jsonObject(kGoodExchange));
        form.type(form.email(), QStringLiteral("ann@example.com"));
        form.type(form.password(), QStringLiteral("secret"));
        form.signIn()->setFocus();
        QTest::keyClick(form.signIn(), Qt::Key_Space);
        QTRY_COMPARE(form.homeShown, 1);
    }
};

QTEST_MAIN(LoginScreenTest)
#include "tst_LoginScreen.moc"
