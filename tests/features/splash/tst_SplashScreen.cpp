#include "core/VirtualClock.h"
#include "features/splash/SplashScreen.h"
#include "support/AuthFixture.h"
#include "support/LogCapture.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QStandardPaths>
#include <QTest>

using namespace lumetra;
using namespace lumetra::test;

namespace {

enum class Saved { Session, Nothing, StoreFails, StoreFailsMidway };

// A splash on a scripted sign-in, writing down purge, restore and where it routes.
struct Harness {
    AuthFixture f;
    VirtualClock clock;
    QStringList journal;
    std::unique_ptr<SplashScreen> splash;

    Harness() {
        splash = std::make_unique<SplashScreen>(SplashScreen::Dependencies{
            .clock = clock,
            .auth = *f.controller,
            .purge = [this]() -> QCoro::Task<void> {
                journal << QStringLiteral("purge, store untouched: ") +
                               (f.store.journal.isEmpty() ? QStringLiteral("yes")
                                                          : QStringLiteral("no"));
                co_return;
            },
            .showHome = [this] { journal << QStringLiteral("home"); },
            .showSignIn = [this] { journal << QStringLiteral("sign-in"); },
        });
        splash->resize(1024, 622);
    }

    void seed(const char* json) {
        const QJsonObject values = jsonObject(json);
        for (auto it = values.begin(); it != values.end(); ++it) {
            f.store.seed(it.key(), it.value().toString());
        }
    }
};

const QString kFirstFrame = QStringLiteral("[Splash] First frame painted");

// The agent's own lines about the start; the platform may add its own, and the first frame
// has its own test.
QStringList agentLines(const LogCapture& log) {
    QStringList lines = log.lines();
    lines.removeIf([](const QString& line) {
        return !line.startsWith(QLatin1Char('[')) || line == kFirstFrame;
    });
    return lines;
}

} // namespace

Q_DECLARE_METATYPE(Saved)

class SplashScreenTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void routesAfterThePause_data() {
        QTest::addColumn<Saved>("saved");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("saved session") << Saved::Session << QStringLiteral("home") << QStringList();
        QTest::newRow("nothing saved")
            << Saved::Nothing << QStringLiteral("sign-in") << QStringList();
        QTest::newRow("credential store fails")
            << Saved::StoreFails << QStringLiteral("sign-in")
            << QStringList{QStringLiteral(
                   "[AUTH] Could not restore the saved sign-in: scripted: read access_token")};
        QTest::newRow("credential store fails after the token")
            << Saved::StoreFailsMidway << QStringLiteral("sign-in")
            << QStringList{QStringLiteral(
                   "[AUTH] Could not restore the saved sign-in: scripted: read full_name")};
    }
    void routesAfterThePause() {
        QFETCH(Saved, saved);
        QFETCH(QString, route);
        QFETCH(QStringList, lines);
        LogCapture log;
        Harness h;
        if (saved != Saved::Nothing) {
            h.seed(R"({"access_token":"a","employee_id":"7","full_name":"Ann",
                       "email":"ann@example.com","company_name":"Acme"})");
        }
        if (saved == Saved::StoreFails) {
            h.f.store.failOn(QStringLiteral("read access_token"),
                             SecureStoreError::Reason::unavailable);
        } else if (saved == Saved::StoreFailsMidway) {
            h.f.store.failOn(QStringLiteral("read full_name"), SecureStoreError::Reason::failed);
        }

        QCOMPARE(h.clock.pendingTimers(), 0);
        h.splash->show();
        // Purge first, then the restore, then the pause.
        QTRY_COMPARE(h.clock.pendingTimers(), 1);
        QCOMPARE(h.journal, QStringList{QStringLiteral("purge, store untouched: yes")});
        QVERIFY(!h.f.store.journal.isEmpty());
        QCOMPARE(h.f.store.journal.first(), QStringLiteral("read access_token"));

        h.clock.advance(SplashScreen::kPauseMs - 1);
        QTest::qWait(20);
        QCOMPARE(h.journal.size(), 1);
        h.clock.advance(1);
        QTRY_COMPARE(h.journal.size(), 2);
        QCOMPARE(h.journal.last(), route);
        QCOMPARE(agentLines(log), lines);
        QCOMPARE(h.f.controller->isLoggedIn(), route == QStringLiteral("home"));
    }

    // The start-up benchmark times the agent by this line: one per splash, at its first paint.
    void logsItsFirstFrameOnce() {
        LogCapture log;
        Harness h;
        QVERIFY(!log.lines().contains(kFirstFrame));
        h.splash->show();
        QTRY_COMPARE(log.lines().count(kFirstFrame), 1);
        h.splash->repaint();
        h.splash->hide();
        h.splash->show();
        h.splash->repaint();
        QCOMPARE(log.lines().count(kFirstFrame), 1);
    }

    void startsOnceWhenShownAgain() {
        Harness h;
        h.splash->show();
        QTRY_COMPARE(h.clock.pendingTimers(), 1);
        h.splash->hide();
        h.splash->show();
        QTest::qWait(20);
        QCOMPARE(h.clock.pendingTimers(), 1);
        h.clock.advance(SplashScreen::kPauseMs);
        QTRY_COMPARE(h.journal.size(), 2);
        QCOMPARE(h.journal.last(), QStringLiteral("sign-in"));
    }

    void goneDuringThePauseRoutesNowhere() {
        Harness h;
        h.splash->show();
        QTRY_COMPARE(h.clock.pendingTimers(), 1);
        h.splash.reset();
        h.clock.advance(SplashScreen::kPauseMs);
        QTest::qWait(20);
        QCOMPARE(h.journal, QStringList{QStringLiteral("purge, store untouched: yes")});
    }

    void fadesIn() {
        Harness h;
        auto* content = h.splash->findChild<QWidget*>(QStringLiteral("splashContent"));
        QVERIFY(content);
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(content->graphicsEffect());
        QVERIFY(effect);
        QCOMPARE(effect->opacity(), 0.0);
        h.splash->show();
        QTRY_VERIFY(effect->opacity() > 0.0);
        QTRY_COMPARE_WITH_TIMEOUT(effect->opacity(), 1.0, 3000);
    }

    void showsLogoCaptionAndSpinner() {
        Harness h;
        h.splash->show();
        auto* logo = h.splash->findChild<QLabel*>(QStringLiteral("splashLogo"));
        QVERIFY(logo);
        const QPixmap pixmap = logo->pixmap();
        QVERIFY(!pixmap.isNull());
        QCOMPARE(qRound(pixmap.width() / pixmap.devicePixelRatio()), 200);
        auto* caption = h.splash->findChild<QLabel*>(QStringLiteral("splashCaption"));
        QCOMPARE(caption->text(), QStringLiteral("Time Tracking Agent"));
        QVERIFY(h.splash->findChild<QWidget*>(QStringLiteral("splashSpinner"))->isVisible());
    }
};

QTEST_MAIN(SplashScreenTest)
#include "tst_SplashScreen.moc"
