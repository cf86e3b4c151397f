// The update dialogs as the user sees them.
#include "WidgetDialogHost.h"
#include "core/ui/DialogCancel.h"
#include "services/updater/DownloadProgress.h"
#include "services/updater/DownloadingDialog.h"
#include "services/updater/InfoDialog.h"
#include "services/updater/InstallDialog.h"
#include "services/updater/InstallingDialog.h"
#include "services/updater/LoadingDialog.h"
#include "services/updater/UpdateAvailableDialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <cmath>

using namespace lumetra;
using namespace lumetra::test;
using namespace Qt::Literals::StringLiterals;

class UpdateDialogsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void percentageIsTruncated_data() {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing yet") << 0.0 << u"0%"_s;
        QTest::newRow("half") << 0.5 << u"50%"_s;
        QTest::newRow("almost") << 0.999 << u"99%"_s;
        QTest::newRow("just started") << 0.009 << u"0%"_s;
        QTest::newRow("done") << 1.0 << u"100%"_s;
        QTest::newRow("below zero") << -0.2 << u"0%"_s;
        QTest::newRow("above one") << 1.7 << u"100%"_s;
        QTest::newRow("not a number") << std::nan("") << u"0%"_s;
    }
    void percentageIsTruncated() {
        QFETCH(double, fraction);
        QFETCH(QString, text);
        QCOMPARE(DownloadingDialog::percentText(fraction), text);
    }

    void downloadingStartsAtZeroAndFollowsTheChannel() {
        DownloadProgress progress;
        progress.publish(0.7); // left by an earlier download
        WidgetDialogHost host;
        host.pushDialog(new DownloadingDialog(progress), false);
        auto* percent = host.top()->findChild<QLabel*>(u"percentLabel"_s);
        QCOMPARE(percent->text(), u"0%"_s);
        progress.publish(0.4567);
        QCOMPARE(percent->text(), u"45%"_s);
        progress.publish(1.0);
        QCOMPARE(percent->text(), u"100%"_s);
        QCOMPARE(host.top()->findChildren<QPushButton*>().size(), 0);
    }

    void longNotesScrollInsideTheirBox() {
        WidgetDialogHost host;
        QString notes;
        for (int i = 0; i < 80; ++i) {
            notes += u"Change number %1 of this release. "_s.arg(i);
        }
        host.pushDialog(new UpdateAvailableDialog(u"2.0.0"_s, notes, {}, {}), true);
        QWidget* dialog = host.top();
        QVERIFY(QTest::qWaitForWindowExposed(dialog->window()));
        auto* box = dialog->findChild<QScrollArea*>(u"notesBox"_s);
        QCOMPARE(box->height(), UpdateAvailableDialog::kNotesMaxHeight);
        QVERIFY(box->verticalScrollBar()->maximum() > 0);
        QCOMPARE(dialog->width(), 420);
        for (const QString& name : {u"laterButton"_s, u"updateNowButton"_s}) {
            auto* button = dialog->findChild<QPushButton*>(name);
            QVERIFY(button->isVisible());
            const QRect inDialog(button->mapTo(dialog, QPoint(0, 0)), button->size());
            QVERIFY(dialog->rect().contains(inDialog));
        }
    }

    void shortNotesKeepTheBoxSmall() {
        WidgetDialogHost host;
        host.pushDialog(new UpdateAvailableDialog(u"2.0.0"_s, u"One fix."_s, {}, {}), true);
        auto* box = host.top()->findChild<QScrollArea*>(u"notesBox"_s);
        QVERIFY(box->height() < UpdateAvailableDialog::kNotesMaxHeight);
        QCOMPARE(host.top()->findChild<QLabel*>(u"versionLabel"_s)->text(), u"Version 2.0.0"_s);
    }

    // Escape presses the button that backs out (Later, or the OK of a dialog that only
    // informs); dialogs that only show progress have none and keep Escape from closing them.
    void escapeBacksOutThroughLaterOrOk_data() {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<QString>("button");
        QTest::newRow("offer") << 0 << u"laterButton"_s;
        QTest::newRow("offer, packaged") << 1 << u"okButton"_s;
        QTest::newRow("install") << 2 << u"laterButton"_s;
        QTest::newRow("info") << 3 << u"okButton"_s;
        QTest::newRow("installing") << 4 << QString();
        QTest::newRow("loading") << 5 << QString();
    }
    void escapeBacksOutThroughLaterOrOk() {
        QFETCH(int, dialog);
        QFETCH(QString, button);
        const std::function<void()> none = [] {};
        QWidget* made = nullptr;
        switch (dialog) {
        case 0:
            made = new UpdateAvailableDialog(u"2.0.0"_s, u"x"_s, none, none);
            break;
        case 1:
            made = new UpdateAvailableDialog(u"2.0.0"_s, u"x"_s, none, none, u"Packaged."_s);
            break;
        case 2:
            made = new InstallDialog(none, none);
            break;
        case 3:
            made = new InfoDialog(UpdateDialogIcon::Symbol::error, QColor(0xE5, 0x3E, 0x3E),
                                  u"Update Failed"_s, u"x"_s, none);
            break;
        case 4:
            made = new InstallingDialog();
            break;
        default:
            made = new LoadingDialog(u"Checking for updates…"_s);
            break;
        }
        WidgetDialogHost host;
        host.pushDialog(made, false);
        QAbstractButton* cancel = DialogCancel::find(host.top());
        QCOMPARE(cancel ? cancel->objectName() : QString(), button);
    }

    void buttonsCallTheirActions() {
        WidgetDialogHost host;
        QStringList calls;
        host.pushDialog(
            new UpdateAvailableDialog(
                u"2.0.0"_s, u"x"_s, [&] { calls << u"later"_s; }, [&] { calls << u"update"_s; }),
            true);
        QVERIFY(host.click(u"laterButton"_s));
        QVERIFY(host.click(u"updateNowButton"_s));
        host.pushDialog(
            new InstallDialog([&] { calls << u"install later"_s; }, [&] { calls << u"install"_s; }),
            false);
        QVERIFY(host.click(u"installButton"_s));
        QVERIFY(host.click(u"laterButton"_s));
        QCOMPARE(calls, QStringList({u"later"_s, u"update"_s, u"install"_s, u"install later"_s}));
    }

    // Where the package manager updates the agent, the offer only informs: "OK" is the later
    // action, and there is no way to start a download.
    void packagedInstallationOffersNoUpdate() {
        WidgetDialogHost host;
        QStringList calls;
        host.pushDialog(new UpdateAvailableDialog(
                            u"2.0.0"_s, u"x"_s, [&] { calls << u"later"_s; },
                            [&] { calls << u"update"_s; }, u"Updated by the package manager."_s),
                        true);
        QVERIFY(!host.top()->findChild<QPushButton*>(u"updateNowButton"_s));
        QVERIFY(!host.top()->findChild<QPushButton*>(u"laterButton"_s));
        QCOMPARE(host.top()->findChild<QLabel*>(u"dialogMessage"_s)->text(),
                 u"Updated by the package manager."_s);
        QVERIFY(host.click(u"okButton"_s));
        QCOMPARE(calls, QStringList({u"later"_s}));
    }

    void installingIgnoresEscapeAndBackdrop() {
        WidgetDialogHost host;
        host.pushDialog(new InstallingDialog(), false);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        escape.ignore();
        QApplication::sendEvent(host.top(), &escape);
        QVERIFY(escape.isAccepted());
        host.pressEscape();
        host.clickBackdrop();
        QCOMPARE(host.topKind(), u"installing"_s);
        QCOMPARE(host.top()->findChildren<QPushButton*>().size(), 0);
    }

    void infoShowsItsTexts() {
        WidgetDialogHost host;
        int closed = 0;
        host.pushDialog(new InfoDialog(UpdateDialogIcon::Symbol::error, QColor(0xE5, 0x3E, 0x3E),
                                       u"Update Failed"_s, u"Line one\nLine two"_s,
                                       [&] { ++closed; }),
                        true);
        QCOMPARE(host.history().last().title, u"Update Failed"_s);
        QCOMPARE(host.history().last().message, u"Line one\nLine two"_s);
        auto* icon = host.top()->findChild<UpdateDialogIcon*>();
        QCOMPARE(icon->color(), QColor(0xE5, 0x3E, 0x3E));
        QCOMPARE(icon->width(), 52);
        QVERIFY(host.click(u"okButton"_s));
        QCOMPARE(closed, 1);
        host.pushDialog(new LoadingDialog(u"Checking for updates…"_s), false);
        QCOMPARE(host.history().last().message, u"Checking for updates…"_s);
        QCOMPARE(host.top()->findChild<QWidget*>(u"progressIndicator"_s)->width(), 44);
    }
};

QTEST_MAIN(UpdateDialogsTest)
#include "tst_UpdateDialogs.moc"
