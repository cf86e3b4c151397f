// The Wayland sources of the foreground-window log on a real compositor: a headless sway
// (tests/support/with-headless-sway.sh) with the agent's Qt on it natively and foot terminals
// put in front of it.
#include "platform/linux/ActiveWindowServiceWlroots.h"
#include "platform/linux/DesktopSession.h"
#include "platform/linux/WaylandConnection.h"
#include "platform/linux/WaylandUnavailable.h"
#include "platform/linux/WindowSourceChooser.h"
#include "support/LogCapture.h"
#include "support/TrackerFixture.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace lumetra;
using test::await;
using test::TrackerFixture;

namespace {

// A foot terminal with the given app id and title, running nothing that retitles it.
class Terminal final {
public:
    Terminal(const QString& appId, const QString& title) {
        QStringList args{QStringLiteral("--title"), title};
        if (!appId.isEmpty()) {
            args << QStringLiteral("--app-id") << appId;
        }
        args << QStringLiteral("sleep") << QStringLiteral("600");
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("foot"), args);
    }
    ~Terminal() {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    Q_DISABLE_COPY_MOVE(Terminal)

    bool started() { return m_process.waitForStarted(5000); }

private:
    QProcess m_process;
};

bool swaymsg(const QString& command) {
    return QProcess::execute(QStringLiteral("swaymsg"), {command}) == 0;
}

DesktopSession sessionHiding(QList<QByteArray> hidden) {
    return DesktopSession{
        .wayland = true,
        .connect = [hidden] { return WaylandConnection::open({.hidden = hidden}); },
        .bus = QDBusConnection::sessionBus(),
    };
}

} // namespace

class WaylandWindowTrackingTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"),
                 "needs a compositor: run through tests/support/with-headless-sway.sh");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_entries.isValid());
        QVERIFY(QDir(m_entries.path()).mkpath(QStringLiteral("applications")));
        QFile entry(m_entries.filePath(QStringLiteral("applications/org.lumetra.Probe.desktop")));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Probe\n"
                    "Exec=env LANG=C \"/usr/bin/foot\" --app-id org.lumetra.Probe\n"
                    "[Desktop Action New]\nExec=other-program\n");
        entry.close();
    }

    void theActivatedToplevelIsNamedByItsProgram_data() {
        QTest::addColumn<QString>("appId");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::newRow("foot's own entry")
            << QString() << QStringLiteral("Notizen – café ✓") << QStringLiteral("foot");
        QTest::newRow("an entry that starts it through env")
            << QStringLiteral("org.lumetra.Probe") << QStringLiteral("Probe")
            << QStringLiteral("foot");
        QTest::newRow("no entry: the app id")
            << QStringLiteral("lumetra-no-entry") << QStringLiteral("Bare")
            << QStringLiteral("lumetra-no-entry");
    }
    void theActivatedToplevelIsNamedByItsProgram() {
        QFETCH(QString, appId);
        QFETCH(QString, title);
        QFETCH(QString, name);
        ActiveWindowServiceWlroots source(WaylandConnection::open(), names());
        Terminal terminal(appId, title);
        QVERIFY(terminal.started());
        QTRY_COMPARE(source.readActiveWindow(), std::optional(ActiveWindowInfo(name, title, 0)));
    }

    void nothingInFrontGivesNone() {
        ActiveWindowServiceWlroots source(WaylandConnection::open(), names());
        {
            Terminal terminal(QStringLiteral("lumetra-gone"), QStringLiteral("Soon gone"));
            QVERIFY(terminal.started());
            QTRY_VERIFY(source.readActiveWindow().has_value());
        }
        // The agent's own test has no window: once foot closes, nothing is in front.
        QTRY_COMPARE(source.readActiveWindow(), std::optional<ActiveWindowInfo>());
    }

    void theTrackerLogsEachClientBroughtToFront() {
        auto owned =
            std::make_unique<ActiveWindowServiceWlroots>(WaylandConnection::open(), names());
        ActiveWindowServiceWlroots* source = owned.get();
        TrackerFixture f(std::move(owned));
        QVERIFY2(f.listening, qPrintable(f.servers.errorString()));
        f.tracker->start(TrackerFixture::kMember, f.addSession(QStringLiteral("5001")));
        const auto inFrontThenTick = [&](const QString& title) {
            QTRY_COMPARE(
                source->readActiveWindow().value_or(ActiveWindowInfo({}, {}, 0)).windowTitle(),
                title);
            f.clock.advance(WindowTrackingService::kPollIntervalMs);
            QTRY_VERIFY(!f.tracker->isPolling());
        };

        Terminal alpha(QStringLiteral("org.lumetra.Probe"), QStringLiteral("Alpha"));
        QVERIFY(alpha.started());
        inFrontThenTick(QStringLiteral("Alpha"));
        Terminal beta(QStringLiteral("lumetra-beta"), QStringLiteral("Beta"));
        QVERIFY(beta.started());
        inFrontThenTick(QStringLiteral("Beta"));
        QTRY_COMPARE(f.uploaded().size(), 1);
        QVERIFY(swaymsg(QStringLiteral("[app_id=\"org.lumetra.Probe\"] focus")));
        inFrontThenTick(QStringLiteral("Alpha"));
        QTRY_COMPARE(f.uploaded().size(), 2);
        await(f.tracker->stop());
        QTRY_COMPARE(f.uploaded().size(), 3);

        const auto logs = f.logs();
        QCOMPARE(logs.size(), size_t(3));
        QCOMPARE((QStringList{logs[0]->appTitle, logs[1]->appTitle, logs[2]->appTitle}),
                 (QStringList{QStringLiteral("foot"), QStringLiteral("lumetra-beta"),
                              QStringLiteral("foot")}));
        QCOMPARE(logs[0]->windowTitle, std::optional<QString>(QStringLiteral("Alpha")));
        QCOMPARE(logs[1]->windowTitle, std::optional<QString>(QStringLiteral("Beta")));
        QCOMPARE(f.uploaded().at(1).value(QStringLiteral("app_title")).toString(),
                 QStringLiteral("lumetra-beta"));
        QCOMPARE(f.uploaded().at(1).value(QStringLiteral("window_title")).toString(),
                 QStringLiteral("Beta"));
        QVERIFY(f.servers.violations().isEmpty());
    }

    void theChooserTakesTheProtocolWhereOffered() {
        test::LogCapture log;
        std::unique_ptr<ActiveWindowService> chosen =
            WindowSourceChooser::choose(sessionHiding({}));
        QVERIFY(dynamic_cast<ActiveWindowServiceWlroots*>(chosen.get()) != nullptr);
        QCOMPARE(log.lines(),
                 QStringList{QStringLiteral(
                     "[WindowTracking] Foreground window from the compositor's foreign-toplevel "
                     "protocol")});
    }

    // GNOME without an extension: no protocol, no KWin on the bus, and XWayland's windows are
    // not the day. Nothing is recorded rather than the wrong thing.
    void withoutASourceNothingIsRecorded() {
        test::LogCapture log;
        std::unique_ptr<ActiveWindowService> none =
            WindowTrackingService::platformServiceOrNone([] {
                return WindowSourceChooser::choose(
                    sessionHiding({QByteArray(ActiveWindowServiceWlroots::kManager)}));
            });
        QVERIFY(!none);
        QCOMPARE(log.lines(),
                 QStringList{QStringLiteral("[WindowTracking] Window tracking is off: this "
                                            "Wayland desktop offers no foreground-window source")});

        TrackerFixture f(std::move(none));
        QVERIFY2(f.listening, qPrintable(f.servers.errorString()));
        QVERIFY(!f.tracker->isAvailable());
        Terminal terminal(QStringLiteral("lumetra-unseen"), QStringLiteral("Unseen"));
        QVERIFY(terminal.started());
        f.tracker->start(TrackerFixture::kMember, f.addSession(QStringLiteral("5002")));
        for (int tick = 0; tick < 3; ++tick) {
            f.clock.advance(WindowTrackingService::kPollIntervalMs);
            QCoreApplication::processEvents();
        }
        await(f.tracker->stop());
        QVERIFY(f.logs().empty());
        QCOMPARE(f.uploadAttempts(), 0);
    }

private:
    AppIdProgramName names() const {
        return AppIdProgramName({m_entries.filePath(QStringLiteral("applications")),
                                 QStringLiteral("/usr/share/applications")});
    }

    QTemporaryDir m_entries;
};

QTEST_MAIN(WaylandWindowTrackingTest)
#include "tst_wayland_window_tracking.moc"
