#include "app/RootNavigator.h"
#include "app/Screens.h"
#include "core/VirtualClock.h"
#include "features/auth/LoginScreen.h"
#include "support/AuthFixture.h"
#include "support/TestCoro.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

using namespace lumetra;
using namespace lumetra::test;

namespace {

// The shell's screens on a navigator of their own, signed in against a scripted server.
struct Shell {
    AuthFixture f;
    VirtualClock clock;
    QWidget window;
    RootNavigator* navigator = new RootNavigator(&window);
    std::shared_ptr<int> controllerHandle;
    QList<QUrl> opened;
    std::unique_ptr<Screens> screens;

    Shell() {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        window.resize(1024, 622);
        screens = std::make_unique<Screens>(Screens::Dependencies{
            .navigator = *navigator,
            .clock = clock,
            .auth = *f.controller,
            .purge = []() -> QCoro::Task<void> { co_return; },
            .openUrl = [this](const QUrl& url) { opened << url; },
            .checkForUpdates = {},
            .hasTray = [] { return false; },
            // Stands for the home screen: holds the controller as the real one does.
            .makeHome =
                [this](const ShellServices& shell) {
                    QWidget* home = Screens::placeholderHome(shell);
                    controllerHandle = std::make_shared<int>(7);
                    QObject::connect(home, &QObject::destroyed, [handle = controllerHandle] {});
                    return home;
                },
        });
        window.show();
    }
    QString current() const { return navigator->currentScreen()->objectName(); }
};

} // namespace

class ScreensTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void signInClockOutAndBackToAFreshForm() {
        Shell s;
        s.navigator->replaceWith(s.screens->makeSplash());
        QTRY_COMPARE(s.clock.pendingTimers(), 1);
        s.clock.advance(1200);
        QTRY_COMPARE(s.current(), QStringLiteral("loginScreen"));

        QPointer<QWidget> form = s.navigator->currentScreen();
        s.f.scriptLogin(jsonObject(R"({"access":"a","refresh":"r","emp_id":7,"full_name":"Ann"})"));
        auto* email = form->findChild<QLineEdit*>(QStringLiteral("emailInput"));
        auto* password = form->findChild<QLineEdit*>(QStringLiteral("passwordInput"));
        email->setText(QStringLiteral("ann@example.com"));
        password->setText(QStringLiteral("secret"));
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("signInButton")),
                          Qt::LeftButton);
        QTRY_COMPARE(s.current(), QStringLiteral("homePlaceholder"));
        QTRY_VERIFY(form.isNull());
        std::weak_ptr<int> handle = s.controllerHandle;
        s.controllerHandle.reset();
        QVERIFY(!handle.expired());

        // Clock-out: the home screen asks the shell for the sign-in form.
        QPointer<QWidget> home = s.navigator->currentScreen();
        await(s.f.controller->logout());
        s.screens->shell().showSignIn();
        QCOMPARE(s.current(), QStringLiteral("loginScreen"));
        QTRY_VERIFY(home.isNull());
        QVERIFY(handle.expired());

        // A new visit keeps nothing of the last one.
        auto* fresh = qobject_cast<LoginScreen*>(s.navigator->currentScreen());
        QVERIFY(fresh);
        QCOMPARE(fresh->findChild<QLineEdit*>(QStringLiteral("emailInput"))->text(), QString());
        QCOMPARE(fresh->findChild<QLineEdit*>(QStringLiteral("passwordInput"))->echoMode(),
                 QLineEdit::Password);
    }

    void shellLendsTheHomeScreenItsServices() {
        Shell s;
        const ShellServices& shell = s.screens->shell();
        QCOMPARE(&shell.dialogs, static_cast<DialogHost*>(s.navigator));
        shell.openUrl(QUrl(QStringLiteral("https://www.lumetra.example/public/help")));
        QCOMPARE(s.opened,
                 QList<QUrl>{QUrl(QStringLiteral("https://www.lumetra.example/public/help"))});
        QCOMPARE(shell.hasTray(), false);
        shell.checkForUpdates(); // nothing to check with until the updater provides it
    }
};

QTEST_MAIN(ScreensTest)
#include "tst_Screens.moc"
