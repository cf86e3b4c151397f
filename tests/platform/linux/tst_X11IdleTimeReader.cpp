#include "platform/linux/X11IdleTimeReader.h"
#include "support/TestCoro.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>

using lumetra::X11IdleTimeReader;

namespace {

// xdotool's pointer moves go through XTEST like real input.
void movePointer(int x, int y) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QString::number(x), QString::number(y)});
    QVERIFY2(xdotool.waitForFinished(5000) && xdotool.exitCode() == 0,
             xdotool.readAllStandardError().constData());
}

qint64 read(X11IdleTimeReader& reader) {
    return lumetra::test::await(reader.idleMilliseconds());
}

} // namespace

class X11IdleTimeReaderTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            QSKIP("needs an X server (scripts/with-test-session.sh)");
        }
    }

    void usesTheApplicationsConnectionOnlyOnX11() {
        X11IdleTimeReader reader;
        lumetra::test::await(reader.initialise());
        const bool onX11 = QGuiApplication::platformName() == QStringLiteral("xcb");
        QCOMPARE(reader.ownsConnection(), !onX11);
        QVERIFY(read(reader) >= 0);
    }

    void idleTimeGrowsUntilThePointerMoves() {
        X11IdleTimeReader reader;
        lumetra::test::await(reader.initialise());
        movePointer(100, 100);
        const qint64 before = read(reader);
        QTest::qWait(300);
        const qint64 later = read(reader);
        QVERIFY2(later >= before + 250,
                 qPrintable(QStringLiteral("%1 then %2").arg(before).arg(later)));

        movePointer(400, 300);
        const qint64 moved = read(reader);
        QVERIFY2(moved < 200 && moved < later,
                 qPrintable(QStringLiteral("%1 then %2").arg(later).arg(moved)));
    }

    void raisesWithoutAnXServer() {
        X11IdleTimeReader reader(QByteArrayLiteral(":97"));
        try {
            lumetra::test::await(reader.initialise());
            QFAIL("initialise() did not raise");
        } catch (const std::runtime_error& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("cannot connect to the X server at :97"));
        }
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, read(reader));
    }
};

QTEST_MAIN(X11IdleTimeReaderTest)
#include "tst_X11IdleTimeReader.moc"
