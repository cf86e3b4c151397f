// The X11 source and the tracker on a real X server (run inside scripts/with-test-session.sh):
// two different programs' windows under openbox, focus moved with xdotool.
#include "platform/linux/ActiveWindowServiceX11.h"
#include "support/TrackerFixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

using namespace lumetra;
using test::await;
using test::TrackerFixture;

namespace {

const QString kAlpha = QStringLiteral(LUMETRA_PROBE_ALPHA);
const QString kBeta = QStringLiteral(LUMETRA_PROBE_BETA);
const QString kAlphaTitle = QStringLiteral("Alpha – Notizen ✓");
const QString kBetaTitle = QStringLiteral("Beta café");

QString baseName(const QString& path) {
    return QFileInfo(path).fileName();
}

// The test's own view of the server, to see what the window manager did.
class XView {
public:
    XView()
        : m_c(xcb_connect(nullptr, nullptr)) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~XView() { xcb_disconnect(m_c); }
    Q_DISABLE_COPY_MOVE(XView)

    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return a;
    }
    bool hasProperty(xcb_window_t window, const char* name) {
        auto* reply = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
            nullptr);
        const bool present = reply && reply->type != XCB_NONE;
        std::free(reply);
        return present;
    }
    void deleteRootProperty(const char* name) {
        xcb_delete_property(m_c, m_root, atom(name));
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); // sync
    }
    xcb_window_t activeWindow() {
        auto* reply = xcb_get_property_reply(
            m_c,
            xcb_get_property(m_c, 0, m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1),
            nullptr);
        xcb_window_t window = XCB_NONE;
        if (reply && xcb_get_property_value_length(reply) == 4) {
            std::memcpy(&window, xcb_get_property_value(reply), 4);
        }
        std::free(reply);
        return window;
    }
    xcb_window_t root() const { return m_root; }
    bool ok() const { return xcb_connection_has_error(m_c) == 0; }

private:
    xcb_connection_t* m_c;
    xcb_window_t m_root = XCB_NONE;
};

// One probe program and its window.
struct Probe {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    xcb_window_t window = XCB_NONE;

    qint64 pid() const { return process->processId(); }
    ~Probe() {
        process->terminate();
        process->waitForFinished(5000);
    }
};

std::unique_ptr<Probe> launch(const QString& program, const QStringList& args) {
    auto probe = std::make_unique<Probe>();
    probe->process->start(program, args);
    if (!probe->process->waitForStarted(5000) || !probe->process->waitForReadyRead(10000)) {
        return nullptr;
    }
    probe->window = xcb_window_t(probe->process->readLine().trimmed().toULong());
    return probe;
}

bool xdotool(const QStringList& args) {
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

} // namespace

class X11WindowTrackingTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            QSKIP("needs an X server: run inside scripts/with-test-session.sh");
        }
        QStandardPaths::setTestModeEnabled(true);
        m_x = std::make_unique<XView>();
        QVERIFY(m_x->ok());
        m_wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        QVERIFY2(m_wm.waitForStarted(5000), "openbox did not start");
        QTRY_VERIFY_WITH_TIMEOUT(m_x->hasProperty(m_x->root(), "_NET_SUPPORTING_WM_CHECK"), 10000);
        m_alpha = launch(kAlpha, {QStringLiteral("--net-name"), kAlphaTitle});
        m_beta = launch(kBeta, {QStringLiteral("--wm-name"), kBetaTitle});
        QVERIFY(m_alpha && m_beta);
        QVERIFY(isManaged(m_alpha->window));
        QVERIFY(isManaged(m_beta->window));
    }
    void cleanupTestCase() {
        m_alpha.reset();
        m_beta.reset();
        stopWindowManager();
    }

    void focusAToBToAGivesThreeRecordsEachUploadedAsTheNextOpens() {
        TrackerFixture f(std::make_unique<ActiveWindowServiceX11>());
        QVERIFY2(f.listening, qPrintable(f.servers.errorString()));
        f.tracker->start(TrackerFixture::kMember, f.addSession(QStringLiteral("5001")));

        const auto focusAndTick = [&](const Probe& probe) {
            QVERIFY(bringToFront(probe));
            f.clock.advance(WindowTrackingService::kPollIntervalMs);
            QTRY_VERIFY(!f.tracker->isPolling());
        };
        focusAndTick(*m_alpha);
        QCOMPARE(f.tracker->currentAppName(), std::optional<QString>(baseName(kAlpha)));
        QCOMPARE(f.uploadAttempts(), 0);
        focusAndTick(*m_beta);
        QTRY_COMPARE(f.uploaded().size(), 1);
        QCOMPARE(f.uploaded().at(0).value(QStringLiteral("app_title")).toString(),
                 baseName(kAlpha));
        focusAndTick(*m_alpha);
        QTRY_COMPARE(f.uploaded().size(), 2);
        QCOMPARE(f.uploaded().at(1).value(QStringLiteral("app_title")).toString(), baseName(kBeta));
        await(f.tracker->stop());
        QTRY_COMPARE(f.uploaded().size(), 3);

        const auto logs = f.logs();
        QCOMPARE(logs.size(), size_t(3));
        const QStringList names{logs[0]->appTitle, logs[1]->appTitle, logs[2]->appTitle};
        QCOMPARE(names, (QStringList{baseName(kAlpha), baseName(kBeta), baseName(kAlpha)}));
        QCOMPARE(logs[0]->windowTitle, std::optional<QString>(kAlphaTitle));
        QCOMPARE(logs[1]->windowTitle, std::optional<QString>(kBetaTitle));
        QCOMPARE(logs[0]->processId, std::optional<qint64>(m_alpha->pid()));
        QCOMPARE(logs[1]->processId, std::optional<qint64>(m_beta->pid()));
        for (const auto& log : logs) {
            QTRY_COMPARE(log->synced, 1);
        }
        QCOMPARE(f.uploaded().at(2).value(QStringLiteral("window_title")).toString(), kAlphaTitle);
        QVERIFY(f.servers.violations().isEmpty());
    }

    void theProcessIsFoundWithOrWithoutNetWmPid_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("advertisesPid");
        QTest::newRow("_NET_WM_PID")
            << kBeta << QStringList{QStringLiteral("--net-name"), QStringLiteral("with pid")}
            << true;
        QTest::newRow("X-Resource client id")
            << kAlpha
            << QStringList{QStringLiteral("--net-name"), QStringLiteral("no pid"),
                           QStringLiteral("--no-pid")}
            << false;
    }
    void theProcessIsFoundWithOrWithoutNetWmPid() {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(bool, advertisesPid);
        std::unique_ptr<Probe> probe = launch(program, args);
        QVERIFY(probe);
        QVERIFY(isManaged(probe->window));
        QCOMPARE(m_x->hasProperty(probe->window, "_NET_WM_PID"), advertisesPid);
        QVERIFY(bringToFront(*probe));
        ActiveWindowServiceX11 source;
        const std::optional<ActiveWindowInfo> info = source.readActiveWindow();
        QVERIFY(info.has_value());
        QCOMPARE(info->appName(), baseName(program));
        QCOMPARE(info->windowTitle(), args.at(1));
        QCOMPARE(qint64(info->processId()), probe->pid());
        QCOMPARE(info->url(), std::optional<QString>());
    }

    void anExitedProcessCannotBeNamed() {
        QCOMPARE(ActiveWindowServiceX11::getProcessName(0), std::optional<QString>());
        QProcess gone;
        gone.start(kAlpha, {QStringLiteral("--bad-display")});
        QVERIFY(gone.waitForStarted(5000));
        const qint64 pid = gone.processId();
        gone.kill();
        gone.waitForFinished(5000);
        QCOMPARE(ActiveWindowServiceX11::getProcessName(quint32(pid)), std::optional<QString>());
        QCOMPARE(
            ActiveWindowServiceX11::getProcessName(quint32(QCoreApplication::applicationPid())),
            std::optional<QString>(QStringLiteral("tst_x11_window_tracking")));
    }

    // Last: it takes the window manager away.
    void withoutAWindowManagerTheInputFocusIsRead() {
        stopWindowManager();
        m_x->deleteRootProperty("_NET_ACTIVE_WINDOW");
        std::unique_ptr<Probe> probe =
            launch(kBeta, {QStringLiteral("--wm-name"), QStringLiteral("unmanaged")});
        QVERIFY(probe);
        QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                         QString::number(probe->window)}));
        ActiveWindowServiceX11 source;
        const std::optional<ActiveWindowInfo> info = source.readActiveWindow();
        QVERIFY(info.has_value());
        QCOMPARE(info->appName(), baseName(kBeta));
        QCOMPARE(info->windowTitle(), QStringLiteral("unmanaged"));
    }

private:
    // Openbox has taken the window (WM_STATE set). A window mapped while openbox was still
    // starting can slip past it; mapping it again hands it over.
    bool isManaged(xcb_window_t window) {
        const QString id = QString::number(window);
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (QTest::qWaitFor([&] { return m_x->hasProperty(window, "WM_STATE"); }, 3000)) {
                return true;
            }
            xdotool({QStringLiteral("windowunmap"), QStringLiteral("--sync"), id});
            xdotool({QStringLiteral("windowmap"), id});
        }
        return false;
    }

    // Openbox may turn an activation down (focus-stealing prevention right after a map):
    // ask again until it reports the window as active.
    bool bringToFront(const Probe& probe) {
        const QString id = QString::number(probe.window);
        for (int attempt = 0; attempt < 3; ++attempt) {
            xdotool({QStringLiteral("windowactivate"), id});
            if (QTest::qWaitFor([&] { return m_x->activeWindow() == probe.window; }, 3000)) {
                return true;
            }
        }
        return false;
    }

    void stopWindowManager() {
        if (m_wm.state() != QProcess::NotRunning) {
            m_wm.terminate();
            m_wm.waitForFinished(5000);
        }
    }

    std::unique_ptr<XView> m_x;
    QProcess m_wm;
    std::unique_ptr<Probe> m_alpha;
    std::unique_ptr<Probe> m_beta;
};

QTEST_GUILESS_MAIN(X11WindowTrackingTest)
#include "tst_x11_window_tracking.moc"
