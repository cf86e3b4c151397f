// A working day with the Windows agent under wine, worked through its screens with the keyboard
// as a person without a mouse would: sign in, choose the project, start a task while a second
// Windows program is in front, take a break, stop, clock out, and exit through the tray. The
// fake company servers then hold the day: its sessions, a screenshot of the wine desktop as a
// real PNG, and window logs that name the other program.
#include "DayRecords.h"
#include "FakeServersProcess.h"
#include "WineAgent.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace lumetra::e2e;

namespace {
constexpr int kStepMs = 90'000;
// Lets a screen take the keys after it changed; wine draws a moment later than it reports.
constexpr int kSettleMs = 1'500;
constexpr int kWindowPollMs = 10'000;
// The test session's screen (scripts/with-test-session.sh).
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

bool isAllOneColour(const QImage& image) {
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7) {
            if (image.pixel(x, y) != first) {
                return false;
            }
        }
    }
    return true;
}
const QString kEmail = QStringLiteral("demo@lumetra.test");
const QString kPassword = QStringLiteral("demo-password");
const QString kTaskId = QStringLiteral("4201");

bool xdotool(const QStringList& arguments, QString* output = nullptr) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(30'000) || process.exitCode() != 0) {
        return false;
    }
    if (output != nullptr) {
        *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    return true;
}
} // namespace

class WineDayTest final : public QObject {
    Q_OBJECT

public:
    WineDayTest()
        : m_servers(m_dir.filePath(QStringLiteral("fake-servers.json"))) {}

private:
    // Fails with both programs' logs: the day is read from them when a step never comes.
    QString logs() {
        return QStringLiteral("agent:\n%1\nfake servers:\n%2")
            .arg(m_agent ? m_agent->log() : QString(), m_servers.log());
    }

    // "METHOD /path/" as the fake servers log it, at least this many times.
    bool waitForRequest(const QString& line, int times = 1) {
        return QTest::qWaitFor(
                   [&] { return m_servers.log().count(line) >= times || !m_agent->isRunning(); },
                   kStepMs) &&
               m_servers.log().count(line) >= times;
    }

    // A line of the agent's log file, at least this many times. The steps wait on the agent's
    // own record of them: what reaches the servers when is the agent's business (a refused
    // request is sent again later), and the day is checked on both sides at the end.
    bool waitForLog(const QString& line, int times = 1) {
        return QTest::qWaitFor(
                   [&] { return m_agent->count(line) >= times || !m_agent->isRunning(); },
                   kStepMs) &&
               m_agent->count(line) >= times;
    }

    // The agent's own window, raised and given the keyboard.
    bool focusAgent() {
        QString ids;
        if (!xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                      QStringLiteral("--name"), QStringLiteral("Lumetra")},
                     &ids) ||
            ids.isEmpty()) {
            return false;
        }
        m_window = ids.split(u'\n').constLast();
        return xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_window});
    }

    bool keys(const QStringList& names) {
        return xdotool(
            QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150")} +
            names);
    }

    bool type(const QString& text) {
        return xdotool(
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text});
    }

    QTemporaryDir m_dir;
    FakeServersProcess m_servers;
    std::unique_ptr<WineAgent> m_agent;
    QString m_window;

private Q_SLOTS:
    // A failed day prints both programs' logs whole: a failure message holds only the start.
    void cleanup() {
        if (QTest::currentTestFailed()) {
            qWarning().noquote() << logs();
        }
    }

    void aDayUnderWine() {
        const QString stage =
            qEnvironmentVariable("LUMETRA_WINDOWS_STAGE", QStringLiteral(LUMETRA_WINDOWS_STAGE));
        QVERIFY2(QFile::exists(stage + QStringLiteral("/lumetra-agent.exe")),
                 qPrintable(QStringLiteral("no staged Windows agent in %1 "
                                           "(scripts/build-windows.sh windows-test)")
                                .arg(stage)));
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"),
                 "needs an X server (scripts/with-test-session.sh)");
        QProcess windowManager;
        windowManager.start(QStringLiteral("openbox"), {});
        QVERIFY2(windowManager.waitForStarted(), "needs openbox (scripts/install-deps.sh)");
        QVERIFY2(m_servers.start(), qPrintable(m_servers.errorText()));
        m_agent = std::make_unique<WineAgent>(
            stage, AgentProcess::Servers{m_servers.apiUrl(), m_servers.accountUrl(),
                                         m_servers.geolocationUrl(), m_servers.updateUrl()});
        QVERIFY2(m_agent->makePrefix(), qPrintable(m_agent->errorText()));
        QVERIFY2(m_agent->start(), qPrintable(m_agent->errorText()));

        // Sign in: the e-mail field has the focus, Return in the password field signs in.
        QVERIFY2(QTest::qWaitFor([&] { return focusAgent() || !m_agent->isRunning(); }, kStepMs),
                 qPrintable(logs()));
        QVERIFY2(
            QTest::qWaitFor(
                [&] { return m_agent->count(QStringLiteral("[Splash] First frame painted")) > 0; },
                kStepMs),
            qPrintable(logs()));
        QTest::qWait(kSettleMs);
        QVERIFY(focusAgent());
        QVERIFY(type(kEmail));
        QVERIFY(keys({QStringLiteral("Tab")}));
        QVERIFY(type(kPassword));
        QVERIFY(keys({QStringLiteral("Return")}));
        QVERIFY2(waitForRequest(QStringLiteral("GET /lumetra/my-tasks/")), qPrintable(logs()));
        QTest::qWait(kSettleMs);

        // The project picker is the sixth stop of the home screen's tab chain (menu, clock
        // out, minimise, close, break card, picker); its list takes the typed name.
        QVERIFY(keys(QStringList(6, QStringLiteral("Tab"))));
        QVERIFY(keys({QStringLiteral("F4")}));
        QTest::qWait(kSettleMs);
        QVERIFY(type(QStringLiteral("Website")));
        QVERIFY(keys({QStringLiteral("Return")}));
        QTest::qWait(kSettleMs);
        // Past the refresh button, the first task's start button.
        QVERIFY(keys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("space")}));
        QVERIFY2(waitForLog(QStringLiteral("[Session] WORK START")), qPrintable(logs()));

        // Another Windows program in front while the task runs: the window log names it.
        QProcess notepad;
        QVERIFY(m_agent->startProgram(notepad, QStringLiteral("notepad"), {}));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return m_agent->count(
                                    QStringLiteral("[Screenshot] Saved to local store key=")) >= 1;
                     },
                     kStepMs),
                 qPrintable(logs()));
        // Long enough for the tracker's next look to find notepad in front; its entry is sent
        // once another window takes the front.
        QTest::qWait(kWindowPollMs);

        // Back in the agent the focus is where it was, on the task's stop button; two stops
        // back is the break card.
        QVERIFY(focusAgent());
        QTest::qWait(kSettleMs);
        QVERIFY(keys(
            {QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab"), QStringLiteral("space")}));
        QVERIFY2(waitForLog(QStringLiteral("[Session] BREAK START")), qPrintable(logs()));
        // Ending the break leaves the agent stopped; the person starts the task again (break
        // card, picker, refresh, the task).
        QVERIFY(keys({QStringLiteral("space")}));
        QVERIFY2(waitForLog(QStringLiteral("[Session] BREAK STOP")), qPrintable(logs()));
        QTest::qWait(kSettleMs);
        QVERIFY(keys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"),
                      QStringLiteral("space")}));
        QVERIFY2(waitForLog(QStringLiteral("[Session] WORK START"), 2), qPrintable(logs()));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return m_agent->count(
                                    QStringLiteral("[Screenshot] Saved to local store key=")) >= 2;
                     },
                     kStepMs),
                 qPrintable(logs()));
        // Stop: the same button.
        QVERIFY(keys({QStringLiteral("space")}));
        QVERIFY2(waitForLog(QStringLiteral("[Session] WORK STOP"), 2), qPrintable(logs()));
        QTest::qWait(kSettleMs);

        // Clock out: six stops back from the task is the title bar's button; the question's
        // focus starts on Cancel, its confirming button is the next stop.
        QVERIFY(keys(QStringList(6, QStringLiteral("shift+Tab")) << QStringLiteral("space")));
        QTest::qWait(kSettleMs);
        QVERIFY(keys({QStringLiteral("Tab"), QStringLiteral("Return")}));
        QTest::qWait(kSettleMs * 2);

        // The installer's way to close a running agent: a second start with --quit runs the
        // same closing sequence as the tray's Exit and returns once the agent has gone.
        QProcess quit;
        QVERIFY(m_agent->startProgram(quit,
                                      QDir(stage).filePath(QStringLiteral("lumetra-agent.exe")),
                                      {QStringLiteral("--quit")}));
        QVERIFY2(quit.waitForFinished(kStepMs), qPrintable(logs()));
        QCOMPARE(quit.exitCode(), 0);
        QVERIFY2(m_agent->waitForExit(kStepMs), qPrintable(logs()));
        QVERIFY2(m_agent->exitedNormally() && m_agent->exitCode() == 0, qPrintable(logs()));
        QVERIFY2(m_servers.stop(), qPrintable(m_servers.log()));
        QVERIFY2(!m_servers.log().contains(QStringLiteral("[FakeServers] malformed")),
                 qPrintable(m_servers.log()));

        const QJsonObject state = m_servers.state();
        const DayRecords server = DayRecords::fromServer(state);
        const DayRecords store = DayRecords::fromStore(m_agent->storeFolder());
        const QStringList problems = DayRecords::workBreakWorkProblems(server, store, kTaskId);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));

        // The screenshots are pictures of the wine desktop: PNGs of the whole screen, not black.
        for (const QJsonValue& value : state.value(QStringLiteral("activities")).toArray()) {
            const QString url = value.toObject().value(QStringLiteral("screenshot_url")).toString();
            QVERIFY2(url.startsWith(QStringLiteral("data:image/png;base64,")),
                     qPrintable(url.left(40)));
            const QImage image =
                QImage::fromData(QByteArray::fromBase64(url.section(u',', 1).toLatin1()), "PNG");
            QVERIFY(!image.isNull());
            QCOMPARE(image.size(), QSize(kScreenWidth, kScreenHeight));
            QVERIFY2(!isAllOneColour(image), "a screenshot of one colour");
        }
        // The window log names the Windows program without ".exe", with its title.
        bool sawNotepad = false;
        for (const QJsonValue& value : state.value(QStringLiteral("window_logs")).toArray()) {
            const QJsonObject log = value.toObject();
            QCOMPARE(log.value(QStringLiteral("platform")).toString(), QStringLiteral("win32"));
            QVERIFY(!log.value(QStringLiteral("app_title"))
                         .toString()
                         .endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive));
            sawNotepad = sawNotepad || (log.value(QStringLiteral("app_title")).toString() ==
                                            QStringLiteral("notepad") &&
                                        log.value(QStringLiteral("window_title"))
                                            .toString()
                                            .contains(QStringLiteral("Notepad")));
        }
        QVERIFY2(sawNotepad, QJsonDocument(state.value(QStringLiteral("window_logs")).toArray())
                                 .toJson()
                                 .constData());
        // Clocking out signed out: the Credential Manager keeps nothing of the agent's.
        QVERIFY2(m_agent->credentials().isEmpty(), qPrintable(m_agent->credentials().join(u'\n')));
    }
};

QTEST_MAIN(WineDayTest)
#include "tst_wine_day.moc"
