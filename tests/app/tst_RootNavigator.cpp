#include "app/RootNavigator.h"
#include "app/Theme.h"
#include "core/ui/DialogCancel.h"
#include "core/ui/NavigatorKey.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

using lumetra::RootNavigator;

namespace {

enum class Gesture { BackdropClick, Escape, ClickInsideDialog };

// A dialog with two buttons, as a confirmation would have.
QWidget* makeDialog(const QString& name) {
    auto* dialog = new QWidget;
    dialog->setObjectName(name);
    auto* layout = new QVBoxLayout(dialog);
    auto* no = new QPushButton(QStringLiteral("Cancel"), dialog);
    no->setObjectName(name + QStringLiteral("No"));
    auto* yes = new QPushButton(QStringLiteral("OK"), dialog);
    yes->setObjectName(name + QStringLiteral("Yes"));
    layout->addWidget(no);
    layout->addWidget(yes);
    dialog->setFixedSize(240, 120);
    return dialog;
}

// A screen with a field and a button, holding a resource as a screen holds its controller.
QWidget* makeScreen(const QString& name, std::shared_ptr<int> resource = nullptr) {
    auto* screen = new QWidget;
    screen->setObjectName(name);
    auto* layout = new QVBoxLayout(screen);
    auto* field = new QLineEdit(screen);
    field->setObjectName(name + QStringLiteral("Field"));
    auto* button = new QPushButton(QStringLiteral("Go"), screen);
    button->setObjectName(name + QStringLiteral("Button"));
    layout->addWidget(field);
    layout->addWidget(button);
    if (resource) {
        QObject::connect(screen, &QObject::destroyed, [resource] {});
    }
    return screen;
}

struct Shown {
    QWidget window;
    RootNavigator* navigator = new RootNavigator(&window);

    Shown() {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        window.resize(800, 580);
        navigator->replaceWith(makeScreen(QStringLiteral("first")));
        window.show();
        window.activateWindow();
    }
    bool ready() { return QTest::qWaitForWindowActive(&window); }
    QWidget* focus() const { return QApplication::focusWidget(); }
};

} // namespace

Q_DECLARE_METATYPE(Gesture)

class RootNavigatorTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { lumetra::Theme::apply(); }

    void replacingDeletesTheOldScreen() {
        Shown s;
        QVERIFY(s.ready());
        auto resource = std::make_shared<int>(1);
        s.navigator->replaceWith(makeScreen(QStringLiteral("home"), resource));
        QPointer<QWidget> home = s.navigator->currentScreen();
        QCOMPARE(resource.use_count(), 2);

        // The old screen asks for its own replacement from one of its buttons.
        auto* button = home->findChild<QPushButton*>(QStringLiteral("homeButton"));
        QObject::connect(button, &QPushButton::clicked, s.navigator,
                         [&s] { s.navigator->replaceWith(makeScreen(QStringLiteral("signIn"))); });
        QTest::mouseClick(button, Qt::LeftButton);

        QCOMPARE(s.navigator->currentScreen()->objectName(), QStringLiteral("signIn"));
        QVERIFY(s.navigator->currentScreen()->isVisible());
        QTRY_VERIFY(home.isNull());
        QCOMPARE(resource.use_count(), 1);
        // No history: exactly one screen lives under the navigator.
        QCOMPARE(s.navigator->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(),
                 1);
        QCOMPARE(s.navigator->currentScreen()->geometry(), s.navigator->rect());
    }

    void dialogAnswersGestures_data() {
        QTest::addColumn<bool>("dismissible");
        QTest::addColumn<Gesture>("gesture");
        QTest::addColumn<bool>("closes");
        QTest::newRow("dismissible, backdrop click") << true << Gesture::BackdropClick << true;
        QTest::newRow("dismissible, Escape") << true << Gesture::Escape << true;
        QTest::newRow("dismissible, click inside") << true << Gesture::ClickInsideDialog << false;
        QTest::newRow("fixed, backdrop click") << false << Gesture::BackdropClick << false;
        QTest::newRow("fixed, Escape") << false << Gesture::Escape << false;
        QTest::newRow("fixed, click inside") << false << Gesture::ClickInsideDialog << false;
    }
    void dialogAnswersGestures() {
        QFETCH(bool, dismissible);
        QFETCH(Gesture, gesture);
        QFETCH(bool, closes);
        Shown s;
        QVERIFY(s.ready());
        bool screenClicked = false;
        auto* screenButton = s.navigator->currentScreen()->findChild<QPushButton*>();
        QObject::connect(screenButton, &QPushButton::clicked, [&] { screenClicked = true; });

        QPointer<QWidget> dialog = makeDialog(QStringLiteral("ask"));
        s.navigator->pushDialog(dialog, dismissible);
        QCOMPARE(s.navigator->topDialog(), dialog.data());
        QVERIFY(dialog->isVisible());
        const QRect box(dialog->mapTo(&s.window, QPoint(0, 0)), dialog->size());
        QCOMPARE(box.center(), s.window.rect().center());

        QWidget* layer = dialog->parentWidget();
        switch (gesture) {
        case Gesture::BackdropClick: {
            // Right on top of the screen's own button.
            const QPoint inWindow = screenButton->mapTo(&s.window, screenButton->rect().center());
            QVERIFY(!box.contains(inWindow));
            const QPoint at = layer->mapFrom(&s.window, inWindow);
            QTest::mouseClick(layer, Qt::LeftButton, {}, at);
            break;
        }
        case Gesture::Escape:
            QVERIFY(dialog->isAncestorOf(s.focus()));
            QTest::keyClick(s.focus(), Qt::Key_Escape);
            break;
        case Gesture::ClickInsideDialog:
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(2, 2));
            break;
        }

        QCOMPARE(s.navigator->dialogCount(), closes ? 0 : 1);
        QVERIFY(!screenClicked);
        if (closes) {
            QTRY_VERIFY(dialog.isNull());
        } else {
            QVERIFY(dialog && dialog->isVisible());
        }
    }

    // A dialog no click beside it closes still backs out on Escape through its Cancel or
    // Later, when it has one that can be pressed.
    void escapePressesTheCancelOfAFixedDialog_data() {
        QTest::addColumn<bool>("marked");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("clicks");
        QTest::newRow("cancel") << true << true << 1;
        QTest::newRow("cancel disabled") << true << false << 0;
        QTest::newRow("no cancel") << false << true << 0;
    }
    void escapePressesTheCancelOfAFixedDialog() {
        QFETCH(bool, marked);
        QFETCH(bool, enabled);
        QFETCH(int, clicks);
        Shown s;
        QVERIFY(s.ready());
        QPointer<QWidget> dialog = makeDialog(QStringLiteral("ask"));
        auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("askNo"));
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("askYes"));
        if (marked) {
            lumetra::DialogCancel::mark(cancel);
        }
        cancel->setEnabled(enabled);
        int cancelled = 0;
        int confirmed = 0;
        QObject::connect(cancel, &QPushButton::clicked, [&] { ++cancelled; });
        QObject::connect(ok, &QPushButton::clicked, [&] { ++confirmed; });
        s.navigator->pushDialog(dialog, false);
        QVERIFY(dialog->isAncestorOf(s.focus()));
        QTest::keyClick(s.focus(), Qt::Key_Escape);
        QCOMPARE(cancelled, clicks);
        QCOMPARE(confirmed, 0);
    }

    void closeTopDialogClosesInReverseOrder() {
        Shown s;
        QVERIFY(s.ready());
        QPointer<QWidget> first = makeDialog(QStringLiteral("first"));
        QPointer<QWidget> second = makeDialog(QStringLiteral("second"));
        s.navigator->pushDialog(first, false);
        s.navigator->pushDialog(second, true);
        QCOMPARE(s.navigator->dialogCount(), 2);
        QCOMPARE(s.navigator->topDialog(), second.data());

        s.navigator->closeTopDialog();
        QCOMPARE(s.navigator->topDialog(), first.data());
        QVERIFY(first->isAncestorOf(s.focus()));
        QTRY_VERIFY(second.isNull());
        QVERIFY(first);

        s.navigator->closeTopDialog();
        QCOMPARE(s.navigator->topDialog(), nullptr);
        QTRY_VERIFY(first.isNull());
        s.navigator->closeTopDialog(); // none open: nothing happens
        QCOMPARE(s.navigator->dialogCount(), 0);
    }

    void dialogButtonClosesItsOwnDialog() {
        Shown s;
        QVERIFY(s.ready());
        QPointer<QWidget> dialog = makeDialog(QStringLiteral("ask"));
        auto* yes = dialog->findChild<QPushButton*>(QStringLiteral("askYes"));
        QObject::connect(yes, &QPushButton::clicked, s.navigator,
                         [&s] { s.navigator->closeTopDialog(); });
        s.navigator->pushDialog(dialog, false);
        QTest::mouseClick(yes, Qt::LeftButton);
        QCOMPARE(s.navigator->dialogCount(), 0);
        QTRY_VERIFY(dialog.isNull());
    }

    void tabStaysInsideTheDialogAndFocusReturns() {
        Shown s;
        QVERIFY(s.ready());
        auto* field = s.navigator->currentScreen()->findChild<QLineEdit*>();
        field->setFocus();
        QTRY_COMPARE(s.focus(), field);

        QWidget* dialog = makeDialog(QStringLiteral("ask"));
        s.navigator->pushDialog(dialog, true);
        auto* no = dialog->findChild<QPushButton*>(QStringLiteral("askNo"));
        auto* yes = dialog->findChild<QPushButton*>(QStringLiteral("askYes"));
        QCOMPARE(s.focus(), no);
        QTest::keyClick(s.focus(), Qt::Key_Tab);
        QCOMPARE(s.focus(), yes);
        QTest::keyClick(s.focus(), Qt::Key_Tab);
        QCOMPARE(s.focus(), no);
        QTest::keyClick(s.focus(), Qt::Key_Backtab);
        QCOMPARE(s.focus(), yes);

        s.navigator->closeTopDialog();
        QCOMPARE(s.focus(), field);
    }

    void backdropDimsTheScreen() {
        Shown s;
        QVERIFY(s.ready());
        const QColor before = s.window.grab().toImage().pixelColor(5, 5);
        s.navigator->pushDialog(makeDialog(QStringLiteral("ask")), true);
        const QColor after = s.window.grab().toImage().pixelColor(5, 5);
        QCOMPARE(before, QColor(0x0F1117));
        QVERIFY2(after.lightness() < before.lightness(), qPrintable(after.name()));
    }

    void navigatorKeyLetsGoWhenTheNavigatorGoes() {
        auto navigator = std::make_unique<RootNavigator>();
        lumetra::navigatorKey().attach(navigator.get());
        QCOMPARE(lumetra::navigatorKey().host(), navigator.get());
        QCOMPARE(lumetra::navigatorKey().currentContext(), navigator.get());
        navigator.reset();
        QCOMPARE(lumetra::navigatorKey().host(), nullptr);
        QCOMPARE(lumetra::navigatorKey().currentContext(), nullptr);
    }
};

QTEST_MAIN(RootNavigatorTest)
#include "tst_RootNavigator.moc"
