// How a foreground window is named: the executable rule, X11 text encodings and the snapshot.
#include "platform/ActiveWindowInfo.h"
#include "platform/ExecutableName.h"
#include "platform/linux/CompoundText.h"

#include <QTest>

using namespace lumetra;

class WindowNamesTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void executableNameFromImagePath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::optional<QString>>("name");
        const auto name = [](const char* text) {
            return std::optional<QString>(QString::fromUtf8(text));
        };
        QTest::newRow("windows path")
            << QStringLiteral("C:\\Program Files\\Editor\\editor.exe") << name("editor");
        QTest::newRow("forward slashes")
            << QStringLiteral("C:/Program Files/Editor/editor.exe") << name("editor");
        QTest::newRow("empty") << QString() << std::optional<QString>();
        QTest::newRow("unix path") << QStringLiteral("/usr/bin/kate") << name("kate");
        QTest::newRow("upper-case suffix stays")
            << QStringLiteral("C:\\Apps\\EDITOR.EXE") << name("EDITOR.EXE");
        QTest::newRow("every .exe goes")
            << QStringLiteral("C:\\Apps\\my.exe.tool.exe") << name("my.tool");
        QTest::newRow("folder only") << QStringLiteral("C:\\Apps\\") << std::optional<QString>();
        QTest::newRow("nothing but the suffix")
            << QStringLiteral("/opt/.exe") << std::optional<QString>();
        QTest::newRow("dots kept")
            << QStringLiteral("/opt/app/firefox-esr.bin") << name("firefox-esr.bin");
        QTest::newRow("non-ascii") << QStringLiteral("/opt/Größe/zähler") << name("zähler");
    }
    void executableNameFromImagePath() {
        QFETCH(QString, path);
        QFETCH(std::optional<QString>, name);
        QCOMPARE(ExecutableName::fromImagePath(path), name);
    }

    void compoundTextDecoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("Terminal") << QStringLiteral("Terminal");
        QTest::newRow("latin-1 by default")
            << QByteArray("caf\xe9 cr\xe8me") << QStringLiteral("café crème");
        QTest::newRow("utf-8 segment")
            << QByteArray("a \x1b%G\xe2\x82\xac 5\x1b%@ \xe9") << QStringLiteral("a € 5 é");
        QTest::newRow("unterminated utf-8 segment")
            << QByteArray("\x1b%G\xc3\xa9t\xc3\xa9") << QStringLiteral("été");
        QTest::newRow("two-byte set is unreadable")
            << QByteArray("a\x1b$(B\x30\x21\x30\x22\x1b(Bz") << QStringLiteral("a\uFFFD\uFFFDz");
        QTest::newRow("latin-2 right half, then latin-1 again")
            << QByteArray("\x1b-B\xb1\x1b-A\xe9") << QStringLiteral("\uFFFDé");
        QTest::newRow("direction marks dropped") << QByteArray("\x9b"
                                                               "1]abc\x9b]")
                                                 << QStringLiteral("abc");
        QTest::newRow("extended segment skipped") << QByteArray("x\x1b%/1\x80\x83"
                                                                "abcy")
                                                  << QStringLiteral("x\uFFFDy");
        QTest::newRow("control bytes dropped, tab kept")
            << QByteArray("a\x01\tb") << QStringLiteral("a\tb");
    }
    void compoundTextDecoding() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(CompoundText::decode(bytes), text);
    }

    void snapshotTextAndEquality() {
        const ActiveWindowInfo plain(QStringLiteral("editor"), QStringLiteral("notes"), 42);
        QCOMPARE(plain.toString(),
                 QStringLiteral("ActiveWindowInfo(appName: editor, windowTitle: notes, url: null, "
                                "domain: null, processId: 42)"));
        const ActiveWindowInfo web(QStringLiteral("browser"), QStringLiteral("News"), 7,
                                   QStringLiteral("https://example.org/a"),
                                   QStringLiteral("example.org"));
        QCOMPARE(web.toString(),
                 QStringLiteral("ActiveWindowInfo(appName: browser, windowTitle: News, url: "
                                "https://example.org/a, domain: example.org, processId: 7)"));
        QVERIFY(plain == ActiveWindowInfo(QStringLiteral("editor"), QStringLiteral("notes"), 42));
        QVERIFY(plain != ActiveWindowInfo(QStringLiteral("editor"), QStringLiteral("notes"), 43));
        QVERIFY(plain != ActiveWindowInfo(QStringLiteral("editor"), QStringLiteral("Notes"), 42));
        QVERIFY(plain != ActiveWindowInfo(QStringLiteral("editor"), QStringLiteral("notes"), 42,
                                          QStringLiteral("https://x")));
        QVERIFY(plain != ActiveWindowInfo(QStringLiteral("editor"), QStringLiteral("notes"), 42,
                                          std::nullopt, QStringLiteral("x")));
    }
};

QTEST_GUILESS_MAIN(WindowNamesTest)
#include "tst_window_names.moc"
