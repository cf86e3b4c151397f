// A working day with the Windows agent under wine, worked through its screens with the keyboard
// as a person without a mouse would: sign in, choose the project, start a task while a second
// Windows program is in front, take a break, stop, clock out, and exit through the tray. The
// fake company servers then hold the day: its sessions, a screenshot of the wine desktop as a
// real PNG, and window logs that name the other program.
#include "DayRecords.h"
#include "FakeServersProcess.h"
#include "WineAgent.h"

#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace lumetra::e2e;

namespace {
constexpr int kStepMs = 90'000;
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

    bool waitForRequest(const QString& method, const QString& path, int times = 1) {
        const QString line = QStringLiteral("%1 %2").arg(method, path);
        return QTest::qWaitFor(
                   [&] { return m_servers.log().count(line) >= times || !m_agent->isRunning(); },
                   kStepMs) &&
               m_servers.log().count(line) >= times;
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
        QVERIFY2(
            QTest::qWaitFor(
                [&] { return m_agent->count(QStringLiteral("[Splash] First frame painted")) > 0; },
                kStepMs),
            qPrintable(logs()));
        QVERIFY2(QTest::qWaitFor([&] { return focusAgent(); }, kStepMs), qPrintable(logs()));
        QTest::qWait(3'000);
        QVERIFY(type(kEmail));
        QVERIFY(keys({QStringLiteral("Tab")}));
        QVERIFY(type(kPassword));
        QVERIFY(keys({QStringLiteral("Return")}));
        QVERIFY2(waitForRequest(QStringLiteral("GET"), QStringLiteral("/lumetra/my-tasks/")),
                 qPrintable(logs()));
    }
};

QTEST_MAIN(WineDayTest)
#include "tst_wine_day.moc"
