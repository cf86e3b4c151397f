// The manual and silent update flows against the fake update server, with the real dialogs.
#include "UpdateFlowFixture.h"
#include "fake-servers/UpdatePackages.h"
#include "platform/fake/FakeUpdateInstaller.h"
#include "platform/linux/AppImageUpdateInstaller.h"
#include "services/updater/BeforeInstallHook.h"
#include "services/updater/DownloadProgress.h"
#include "services/updater/PlatformUpdater.h"
#include "services/updater/UpdateAttempt.h"
#include "services/updater/UpdateHttpClient.h"
#include "support/LogCapture.h"
#include "support/TestCoro.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <unistd.h>

using namespace lumetra;
using namespace lumetra::test;
using namespace Qt::Literals::StringLiterals;
using Fault = fake::UpdateFeed::Fault;
using Payload = fake::UpdateFeed::Payload;

Q_DECLARE_METATYPE(fake::UpdateFeed::Fault)
Q_DECLARE_METATYPE(fake::UpdateFeed::Payload)

namespace {

const QString kFeedPath = u"/releases/agent/linux/appcast.xml"_s;

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The agent "as an AppImage": a file of ours that the update may replace.
struct RunningAppImage {
    QTemporaryDir dir;
    QString path = dir.filePath(u"Lumetra Agent.AppImage"_s);
    QByteArray oldContent = "#!/bin/sh\n# the running agent\nexit 0\n";

    RunningAppImage() {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(oldContent);
        }
        file.close();
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner);
        qputenv("APPIMAGE", path.toLocal8Bit());
    }
    ~RunningAppImage() { qunsetenv("APPIMAGE"); }
    QString startedRecord() const { return path + u".started"_s; }
};

bool waitForFile(const QString& path) {
    QElapsedTimer real;
    real.start();
    while (!QFileInfo::exists(path) && real.elapsed() < 10'000) {
        QTest::qWait(20);
    }
    return QFileInfo::exists(path);
}

QString topMessage(WidgetDialogHost& host) {
    auto* label = host.top() ? host.top()->findChild<QLabel*>(u"dialogMessage"_s) : nullptr;
    return label ? label->text() : QString();
}

// Walks a manual check the way a user who agrees to everything does, until a dialog of the
// wanted kind is on top or the flow ends the process. tick runs on every turn.
bool agreeUntil(UpdateFlowFixture& f, const QString& kind, const std::function<void()>& tick = {}) {
    f.service->manualCheckForUpdates();
    return f.runUntil([&] {
        if (tick) {
            tick();
        }
        const QString top = f.host.topKind();
        if (top == kind || !f.exitCodes.isEmpty()) {
            return true;
        }
        if (top == u"updateAvailable"_s && kind != top) {
            f.host.click(u"updateNowButton"_s);
        } else if (top == u"install"_s && kind != top) {
            f.host.click(u"installButton"_s);
        }
        return false;
    });
}

} // namespace

class UpdateFlowsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { BeforeInstallHook::set({}); }
    void cleanup() { BeforeInstallHook::set({}); }

    void platformUpdaterIsTheFront() {
        QCOMPARE(&PlatformUpdater::instance(), &PlatformUpdater::instance());
        FakeUpdateInstaller installer;
        UpdateFlowFixture f(installer, u"0.2.0"_s);
        PlatformUpdater updater;
        AutoUpdateService::Dependencies deps;
        deps.clock = &f.clock;
        deps.network = &f.network;
        deps.installer = &installer;
        deps.appcastUrl = f.appcastUrl();
        deps.currentVersion = u"0.2.0"_s;
        deps.folder = f.temp.filePath(u"updates"_s);
        updater.configure(deps);
        LogCapture log;
        await(updater.initialize());
        await(updater.initialize());
        QCOMPARE(log.count(u"[PlatformUpdater] initialize — fake"_s), 2);
        QCOMPARE(log.count(u"[Updater] Initialized — platform: fake, appcast: "_s + f.appcastUrl()),
                 1);
        await(updater.checkForUpdates(true));
        QVERIFY(log.contains(u"[PlatformUpdater] checkForUpdates(silent: true)"_s));
        QVERIFY(log.contains(u"[Updater] Already up to date (0.2.0)"_s));
        updater.setDialogHost(&f.host);
        updater.manualCheckForUpdates();
        QVERIFY(log.contains(u"[PlatformUpdater] manualCheckForUpdates"_s));
        QVERIFY(f.runUntil([&] { return f.host.topKind() == u"info"_s; }));
        QCOMPARE(f.host.history().last().title, u"You're up to date!"_s);
    }

    void silentCheckOpensNothingEvenWithAnUpdate() {
        FakeUpdateInstaller installer;
        UpdateFlowFixture f(installer);
        LogCapture log;
        await(f.service->checkForUpdates(true));
        f.settle();
        QVERIFY(f.host.history().isEmpty());
        QVERIFY(!f.service->isChecking());
        QVERIFY(
            log.contains(u"[Updater] Initialized — platform: fake, appcast: "_s + f.appcastUrl()));
        QVERIFY(log.contains(u"[Updater] Checking for updates. Current: 0.1.0"_s));
        QVERIFY(log.contains(u"[Updater] Fetching appcast: "_s + f.appcastUrl()));
        QVERIFY(log.contains(u"[Updater] Appcast status: 200"_s));
        QVERIFY(log.contains(u"[Updater] Update available: 0.2.0 > 0.1.0"_s));
        QCOMPARE(f.servers.requestCount(u"GET"_s, kFeedPath), 1);
        QCOMPARE(f.servers.requests().size(), 1); // no notes, no download
        QVERIFY2(f.servers.violations().isEmpty(),
                 qPrintable(f.servers.violations().value(0).detail));
    }

    void silentCheckOfAPackagedAgentOnlyLogs() {
        qunsetenv("APPIMAGE");
        const auto installer =
            AppImageUpdateInstaller::fromEnvironment(fake::FakeServers::updatePublicKey());
        QVERIFY(!installer->canInstall());
        UpdateFlowFixture f(*installer);
        LogCapture log;
        await(f.service->checkForUpdates(true));
        f.settle();
        QVERIFY(f.host.history().isEmpty());
        QVERIFY(log.contains(u"[Updater] Update available: 0.2.0 > 0.1.0"_s));
    }

    void twoManualChecksInQuickSuccessionGiveOneSetOfDialogs() {
        FakeUpdateInstaller installer;
        UpdateFlowFixture f(installer);
        f.service->manualCheckForUpdates();
        f.service->manualCheckForUpdates();
        QVERIFY(f.runUntil([&] { return f.host.topKind() == u"updateAvailable"_s; }));
        f.settle();
        QCOMPARE(f.host.historyKinds(),
                 QStringList({u"loading"_s, u"loading"_s, u"updateAvailable"_s}));
        QCOMPARE(f.host.history()[0].message, u"Checking for updates…"_s);
        QCOMPARE(f.host.history()[1].message, u"Loading release notes..."_s);
        QVERIFY(f.host.history()[2].dismissible);
        QCOMPARE(f.host.openCount(), 1);
        QCOMPARE(f.servers.requestCount(u"GET"_s, kFeedPath), 1);
        auto* version = f.host.top()->findChild<QLabel*>(u"versionLabel"_s);
        QCOMPARE(version->text(), u"Version 0.2.0"_s);
        auto* notes = f.host.top()->findChild<QLabel*>(u"notesText"_s);
        QCOMPARE(notes->text(), u"What changed Faster start-up & sync Screenshots <now> smaller"_s);
        QVERIFY(f.service->isChecking());
        QVERIFY(f.servers.violations().isEmpty());
    }

    void upToDate() {
        FakeUpdateInstaller installer;
        UpdateFlowFixture f(installer, u"0.2.0"_s);
        LogCapture log;
        f.service->manualCheckForUpdates();
        QVERIFY(f.runUntil([&] { return f.host.topKind() == u"info"_s; }));
        f.settle();
        QCOMPARE(f.host.historyKinds(), QStringList({u"loading"_s, u"info"_s}));
        QCOMPARE(f.host.history()[1].title, u"You're up to date!"_s);
        QCOMPARE(f.host.history()[1].message,
                 u"You are running the latest version of Lumetra Agent."_s);
        QVERIFY(f.host.history()[1].dismissible);
        QCOMPARE(f.host.openCount(), 1);
        QVERIFY(log.contains(u"[Updater] Already up to date (0.2.0)"_s));
        QVERIFY(!f.service->isChecking());
        QVERIFY(f.host.click(u"okButton"_s));
        f.settle();
        QCOMPARE(f.host.openCount(), 0);
    }

    void eachFailureHasItsMessage_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("message"); // "<log>" stands for the log file's path
        QTest::addColumn<QString>("logLine");
        QTest::newRow("feed status 500")
            << Fault::FeedStatus
            << u"Could not check for updates.\n\nPlease check your internet connection and try "
               u"again."_s
            << u"[Updater] checkForUpdates error: "_s;
        QTest::newRow("feed 204")
            << Fault::NoContent
            << u"Could not reach the update server (HTTP 204).\nPlease try again later."_s
            << u"[Updater] Appcast fetch failed: 204"_s;
        QTest::newRow("no version")
            << Fault::NoVersion
            << u"The update server returned an unexpected response.\nPlease try again later."_s
            << u"[Updater] No version found in appcast. Response snippet: "_s;
        QTest::newRow("no enclosure")
            << Fault::NoEnclosure
            << u"Failed to download update: No download URL found in appcast\n\nLog: <log>"_s
            << u"ERROR: No download URL found in appcast"_s;
        QTest::newRow("cut short")
            << Fault::CutShort << u"Failed to download update: "_s << u"ERROR: "_s;
        QTest::newRow("no installer")
            << Fault::NoInstaller
            << u"Failed to download update: No installer found in ZIP\n\nLog: <log>"_s
            << u"ERROR: No installer found in ZIP"_s;
        QTest::newRow("dot-dot entry")
            << Fault::DotDotEntry
            << u"Failed to download update: No installer found in ZIP\n\nLog: <log>"_s
            << u"  Skipped: ../../Lumetra-0.2.0.AppImage (outside the extraction folder)"_s;
        QTest::newRow("symlink entry")
            << Fault::SymlinkEntry
            << u"Failed to download update: No installer found in ZIP\n\nLog: <log>"_s
            << u"  Skipped: Lumetra-0.2.0.AppImage (a link)"_s;
        QTest::newRow("bomb")
            << Fault::Bomb
            << u"Failed to download update: ZIP expands beyond the limit of 8388608 bytes\n\n"
               u"Log: <log>"_s
            << u"ERROR: ZIP expands beyond the limit of 8388608 bytes"_s;
        QTest::newRow("bad signature")
            << Fault::BadSignature
            << u"Failed to start installer: the update's signature does not match\n\nLog: <log>"_s
            << u"ERROR running installer: the update's signature does not match"_s;
        QTest::newRow("no signature")
            << Fault::NoSignature
            << u"Failed to start installer: the update carries no signature\n\nLog: <log>"_s
            << u"ERROR running installer: the update carries no signature"_s;
    }
    void eachFailureHasItsMessage() {
        QFETCH(Fault, fault);
        QFETCH(QString, message);
        QFETCH(QString, logLine);
        RunningAppImage running;
        const auto installer =
            AppImageUpdateInstaller::fromEnvironment(fake::FakeServers::updatePublicKey());
        UpdateFlowFixture f(*installer);
        f.servers.config().update.fault = fault;
        LogCapture log;
        QVERIFY(agreeUntil(f, u"info"_s));
        f.settle();
        const QString logPath =
            QDir(f.temp.filePath(u"updates"_s)).filePath(u"lumetra_update.log"_s);
        message.replace(u"<log>"_s, logPath);
        QCOMPARE(f.host.history().last().title, u"Update Failed"_s);
        QVERIFY2(topMessage(f.host).startsWith(message), qPrintable(topMessage(f.host)));
        QVERIFY(f.host.history().last().dismissible);
        QCOMPARE(f.host.openCount(), 1); // only the failure: every step's dialog was closed
        bool logged = false;
        for (const QString& line : log.lines()) {
            logged = logged || line.contains(logLine);
        }
        QVERIFY2(logged, qPrintable(log.lines().join(u'\n')));
        QVERIFY(!f.service->isChecking());
        QVERIFY(f.exitCodes.isEmpty());
        QCOMPARE(readFile(running.path), running.oldContent);
        QVERIFY(!QFileInfo::exists(running.startedRecord()));
        QCOMPARE(QDir(running.dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({QFileInfo(running.path).fileName()}));
        // Nothing landed outside the private update folder.
        QCOMPARE(QDir(f.temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList({u"updates"_s}));
        QVERIFY(f.servers.violations().isEmpty());
    }

    // A hostile update server: each trick is refused or cut off with its own reason, nothing
    // is unpacked before the download has proved to be the release offered, nothing is started,
    // and the update folder is left as it was found (but for the log).
    void hostileServerIsRefused_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("message");  // the failure dialog starts with it
        QTest::addColumn<QString>("reason");   // a log line holds it
        QTest::addColumn<bool>("reasonShown"); // the dialog holds it too
        QTest::addColumn<bool>("downloads");   // the file was asked for
        const QString download = u"Failed to download update: "_s;
        QTest::newRow("old signed build offered as new")
            << Fault::Rollback << download << u"the update is not signed as version 0.2.0 of "_s
            << true << true;
        QTest::newRow("version with a line break")
            << Fault::VersionLineBreak
            << u"The update server returned an unexpected response.\nPlease try again later."_s
            << u"[Updater] Appcast refused: a version holds a line break or another control "
               u"character: 0.2.0\\n[Updater] Update installed"_s
            << false << false;
        QTest::newRow("endless download") << Fault::EndlessDownload << download
                                          << u"bytes expected and was abandoned"_s << true << true;
        QTest::newRow("trickle") << Fault::TrickleDownload << download
                                 << u"The update server did not complete its reply within %1 ms"_s
                                        .arg(UpdateAttempt::kTotalTimeoutMs)
                                 << true << true;
        QTest::newRow("redirect to a plain http host")
            << Fault::RedirectDownload << download
            << u"The update server redirected to an address that is not allowed: "
               u"http://updates-mirror.invalid/releases/agent/files/Lumetra-0.2.0.zip"_s
            << true << true;
        QTest::newRow("plain http links")
            << Fault::PlainHttpLinks << download
            << u"The download address is not an https address: "
               u"http://updates.lumetra.invalid/releases/agent/files/Lumetra-0.2.0.zip"_s
            << true << false;
        QTest::newRow("ZIP with an unsigned installer")
            << Fault::UnsignedZip << download << u"the update carries no signature of its version"_s
            << true << true;
    }
    void hostileServerIsRefused() {
        QFETCH(Fault, fault);
        QFETCH(QString, message);
        QFETCH(QString, reason);
        QFETCH(bool, reasonShown);
        QFETCH(bool, downloads);
        RunningAppImage running;
        const auto installer =
            AppImageUpdateInstaller::fromEnvironment(fake::FakeServers::updatePublicKey());
        UpdateFlowFixture f(*installer);
        f.servers.config().update.fault = fault;
        const QDir updates(f.temp.filePath(u"updates"_s));
        LogCapture log;
        bool extracted = false;
        // Hours of a byte a minute, in steps of ten seconds once the reply's head has had time
        // to arrive: a byte comes every sixth step, so the receive time-out never runs out and
        // only the overall deadline can end the download.
        const QString file = u"/releases/agent/files/Lumetra-0.2.0.zip"_s;
        QElapsedTimer sinceRequest;
        const auto trickle = [&] {
            if (f.servers.requestCount(u"GET"_s, file) == 0) {
                return;
            }
            if (!sinceRequest.isValid()) {
                sinceRequest.start();
            }
            if (sinceRequest.elapsed() > 300) {
                f.clock.advance(10'000);
            }
        };
        QVERIFY(agreeUntil(f, u"info"_s, [&] {
            extracted =
                extracted || !updates.entryList({u"lumetra_extracted_*"_s}, QDir::Dirs).isEmpty();
            if (fault == Fault::TrickleDownload) {
                trickle();
            }
        }));
        f.settle();
        QCOMPARE(f.host.history().last().title, u"Update Failed"_s);
        const QString shown = topMessage(f.host);
        QVERIFY2(shown.startsWith(message) && shown.contains(reason) == reasonShown,
                 qPrintable(shown));
        QCOMPARE(f.host.openCount(), 1);
        bool logged = false;
        for (const QString& line : log.lines()) {
            logged = logged || line.contains(reason);
            // Whatever the server wrote, each of our lines stays one line.
            QVERIFY2(!line.contains(u'\n') && !line.contains(u'\r'), qPrintable(line));
        }
        QVERIFY2(logged, qPrintable(log.lines().join(u'\n')));
        QVERIFY(!extracted);
        QVERIFY(!log.contains(u"Extracting ZIP..."_s));
        QVERIFY(!f.service->isChecking());
        QVERIFY(f.exitCodes.isEmpty());
        QCOMPARE(readFile(running.path), running.oldContent);
        QCOMPARE(f.servers.requestCount(u"GET"_s, u"/releases/agent/files/Lumetra-0.2.0.zip"_s) > 0,
                 downloads);
        QStringList left =
            updates.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        left.removeAll(u"lumetra_update.log"_s);
        QCOMPARE(left, QStringList());
        const QString updateLog =
            QString::fromUtf8(readFile(updates.filePath(u"lumetra_update.log"_s)));
        QVERIFY2(!updateLog.contains(u"\n[Updater]"_s), qPrintable(updateLog));
        QVERIFY(f.servers.violations().isEmpty());
    }

    // A mirror on another host (here: another port) serves the file the feed's host redirects
    // to; it is checked like any download and installed.
    void redirectToAnotherHostIsFollowed() {
        FakeUpdateInstaller installer;
        UpdateFlowFixture f(installer);
        fake::FakeServerConfig mirrorConfig;
        mirrorConfig.clock = &f.clock;
        mirrorConfig.update.payload = Payload::AppImage;
        fake::FakeServers mirror(mirrorConfig);
        QVERIFY(mirror.listen());
        f.servers.config().update.payload = Payload::AppImage;
        f.servers.config().update.fault = Fault::RedirectDownload;
        f.servers.config().update.redirectBaseUrl = mirror.updateBaseUrl();
        QVERIFY(agreeUntil(f, u"never"_s));
        QCOMPARE(f.exitCodes, QList<int>({0}));
        QCOMPARE(installer.launched.size(), 1);
        const QString file = u"/releases/agent/files/Lumetra-0.2.0.AppImage"_s;
        QCOMPARE(f.servers.requestCount(u"GET"_s, file), 1);
        QCOMPARE(mirror.requestCount(u"GET"_s, file), 1);
        QCOMPARE(readFile(installer.launched[0].installerPath),
                 fake::UpdatePackages::newAgent(u"0.2.0"_s));
        // The mirror saw the updater's own headers and nothing else.
        QVERIFY(mirror.violations().isEmpty());
        QVERIFY(f.servers.violations().isEmpty());
    }

    // "Check for Updates" while a check that shows nothing (the one after start) is running.
    void checkWhileAnotherRunsSaysSo() {
        FakeUpdateInstaller installer;
        UpdateFlowFixture f(installer);
        f.servers.injectFault(u"GET"_s, kFeedPath, fake::Fault::hold());
        LogCapture log;
        QCoro::Task<void> silent = f.service->checkForUpdates(true);
        QVERIFY(f.runUntil([&] { return f.servers.heldCount() == 1; }));
        f.service->manualCheckForUpdates();
        f.settle();
        QCOMPARE(f.host.historyKinds(), QStringList({u"info"_s}));
        QCOMPARE(f.host.history().last().title, u"Update Under Way"_s);
        QCOMPARE(topMessage(f.host), AutoUpdateService::underWayMessage());
        QVERIFY(log.contains(u"[Updater] An update check is already under way."_s));
        f.servers.releaseHeld();
        await(std::move(silent));
        QVERIFY(!f.service->isChecking());
        QCOMPARE(f.servers.requestCount(u"GET"_s, kFeedPath), 1);
    }

    // The fake sends the download in ten pieces, 200 ms apart: the channel carries the
    // fraction received and the dialog shows it truncated to whole percents.
    void slowDownloadShowsItsProgress() {
        FakeUpdateInstaller installer;
        UpdateFlowFixture f(installer);
        f.servers.config().update.fault = Fault::SlowDownload;
        QList<double> published;
        connect(&f.service->downloadProgress(), &DownloadProgress::changed, this,
                [&published](double value) { published.append(value); });
        QVERIFY(agreeUntil(f, u"updateAvailable"_s));
        QVERIFY(f.host.click(u"updateNowButton"_s));
        QStringList shown;
        int lastBar = -1;
        QVERIFY(f.runUntil([&] {
            if (f.host.topKind() == u"downloading"_s) {
                const QString text = f.host.top()->findChild<QLabel*>(u"percentLabel"_s)->text();
                if (shown.isEmpty() || shown.last() != text) {
                    shown.append(text);
                }
                lastBar = f.host.top()->findChild<QProgressBar*>(u"progressBar"_s)->value();
            }
            return f.host.topKind() == u"install"_s;
        }));

        QVERIFY(published.size() >= 2);
        QCOMPARE(published.first(), 0.0);
        QCOMPARE(published.last(), 1.0);
        QVERIFY(std::is_sorted(published.cbegin(), published.cend()));
        QStringList expected;
        bool truncationMatters = false;
        for (const double value : std::as_const(published)) {
            const int whole = int(std::floor(value * 100.0));
            truncationMatters = truncationMatters || whole != qRound(value * 100.0);
            const QString text = QString::number(whole) + u'%';
            if (expected.isEmpty() || expected.last() != text) {
                expected.append(text);
            }
        }
        // Each piece moved the bar: more than start and end were seen, in order.
        QVERIFY2(expected.size() >= 8, qPrintable(expected.join(u' ')));
        QVERIFY(truncationMatters);
        QCOMPARE(shown, expected);
        QCOMPARE(lastBar, 1000);
        QCOMPARE(f.servers.requests().size(), 3);
    }

    // The updater goes away with a dialog of its flow still open: the flow's coroutines wake
    // later to nothing and touch nothing of it.
    void disposedWhileADialogIsOpen_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("offer") << u"updateAvailable"_s;
        QTest::newRow("install") << u"install"_s;
    }
    void disposedWhileADialogIsOpen() {
        QFETCH(QString, kind);
        FakeUpdateInstaller installer;
        auto f = std::make_unique<UpdateFlowFixture>(installer);
        QVERIFY(agreeUntil(*f, kind));
        f.reset();
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QVERIFY(installer.launched.isEmpty());
    }

    // A feed request that breaks off or never answers is a failed check, not a hang.
    void feedThatNeverAnswersHasItsMessage_data() {
        QTest::addColumn<bool>("hang");
        QTest::addColumn<QString>("reason");
        QTest::newRow("connection dropped") << false << QString();
        // The feed's overall deadline comes before the client's receive time-out.
        QTest::newRow("no answer") << true
                                   << u"did not complete its reply within %1 ms"_s.arg(
                                          UpdateHttpClient::kTextTotalTimeoutMs);
    }
    void feedThatNeverAnswersHasItsMessage() {
        QFETCH(bool, hang);
        QFETCH(QString, reason);
        FakeUpdateInstaller installer;
        UpdateFlowFixture f(installer);
        f.servers.injectFault(u"GET"_s, kFeedPath, hang ? fake::Fault::hang() : fake::Fault::drop(),
                              fake::FakeServers::kAlways);
        LogCapture log;
        f.service->manualCheckForUpdates();
        QVERIFY(f.runUntil([&] {
            // Minutes of silence, once the request has reached the server.
            if (hang && f.servers.requestCount(u"GET"_s, kFeedPath) > 0) {
                f.clock.advance(60'000);
            }
            return f.host.topKind() == u"info"_s;
        }));
        f.settle();
        QCOMPARE(f.host.historyKinds(), QStringList({u"loading"_s, u"info"_s}));
        QCOMPARE(f.host.history().last().title, u"Update Failed"_s);
        QCOMPARE(topMessage(f.host), u"Could not check for updates.\n\nPlease check your internet "
                                     u"connection and try again."_s);
        QCOMPARE(f.host.openCount(), 1);
        bool logged = false;
        for (const QString& line : log.lines()) {
            logged = logged || (line.startsWith(u"[Updater] checkForUpdates error: "_s) &&
                                line.contains(reason));
        }
        QVERIFY2(logged, qPrintable(log.lines().join(u'\n')));
        QVERIFY(!f.service->isChecking());
    }

    // The downloaded installer vanished while the install dialog was open.
    void missingInstallerHasItsMessage() {
        FakeUpdateInstaller installer;
        UpdateFlowFixture f(installer);
        bool hookRan = false;
        BeforeInstallHook::set([&hookRan]() -> QCoro::Task<void> {
            hookRan = true;
            co_return;
        });
        LogCapture log;
        QVERIFY(agreeUntil(f, u"install"_s));
        const QDir updates(f.temp.filePath(u"updates"_s));
        const QStringList extracted = updates.entryList({u"lumetra_extracted_*"_s}, QDir::Dirs);
        QCOMPARE(extracted.size(), 1);
        const QString path =
            updates.filePath(extracted.first() + u"/Lumetra-0.2.0/Lumetra-0.2.0.AppImage"_s);
        QVERIFY(QFile::remove(path));
        QVERIFY(f.host.click(u"installButton"_s));
        QVERIFY(f.runUntil([&] { return f.host.topKind() == u"info"_s; }));
        f.settle();
        QCOMPARE(f.host.history().last().title, u"Update Failed"_s);
        QCOMPARE(topMessage(f.host), u"Failed to start installer: Installer not found at: "_s +
                                         path + u"\n\nLog: "_s +
                                         updates.filePath(u"lumetra_update.log"_s));
        QCOMPARE(f.host.openCount(), 1); // the installing dialog was closed
        bool logged = false;
        for (const QString& line : log.lines()) {
            logged = logged ||
                     line.endsWith(u"] ERROR running installer: Installer not found at: "_s + path);
        }
        QVERIFY(logged);
        QVERIFY(!hookRan);
        QVERIFY(installer.launched.isEmpty());
        QVERIFY(f.exitCodes.isEmpty());
        QVERIFY(!f.service->isChecking());
    }

    void laterOrBackdropAtTheOfferEndsTheFlow_data() {
        QTest::addColumn<bool>("backdrop");
        QTest::newRow("Later") << false;
        QTest::newRow("click outside") << true;
    }
    void laterOrBackdropAtTheOfferEndsTheFlow() {
        QFETCH(bool, backdrop);
        FakeUpdateInstaller installer;
        UpdateFlowFixture f(installer);
        QVERIFY(agreeUntil(f, u"updateAvailable"_s));
        if (backdrop) {
            f.host.clickBackdrop();
        } else {
            QVERIFY(f.host.click(u"laterButton"_s));
        }
        QVERIFY(f.runUntil([&] { return !f.service->isChecking(); }));
        f.settle();
        QCOMPARE(f.host.openCount(), 0);
        QCOMPARE(f.servers.requests().size(), 2); // the feed and the notes, no download
        // A new check is taken up again.
        QVERIFY(agreeUntil(f, u"updateAvailable"_s));
    }

    void laterAtTheInstallKeepsTheDownload() {
        FakeUpdateInstaller installer;
        UpdateFlowFixture f(installer);
        QVERIFY(agreeUntil(f, u"install"_s));
        QVERIFY(!f.host.history().last().dismissible);
        f.host.clickBackdrop(); // refused: only the buttons close it
        f.settle();
        QCOMPARE(f.host.topKind(), u"install"_s);
        QVERIFY(f.service->isChecking());
        QVERIFY(f.host.click(u"laterButton"_s));
        QVERIFY(f.runUntil([&] { return !f.service->isChecking(); }));
        f.settle();
        QCOMPARE(f.host.openCount(), 0);
        QVERIFY(installer.launched.isEmpty());
        QVERIFY(f.exitCodes.isEmpty());
        const QDir updates(f.temp.filePath(u"updates"_s));
        QVERIFY(updates.exists(u"lumetra_update.zip"_s));
        const QStringList extracted = updates.entryList({u"lumetra_extracted_*"_s}, QDir::Dirs);
        QCOMPARE(extracted.size(), 1);
        QVERIFY(updates.exists(extracted.first() + u"/Lumetra-0.2.0/Lumetra-0.2.0.AppImage"_s));
        QCOMPARE(f.host.historyKinds(),
                 QStringList({u"loading"_s, u"loading"_s, u"updateAvailable"_s, u"downloading"_s,
                              u"install"_s}));
    }

    void upperCaseZipIsSavedAsTheExecutableDownload() {
        FakeUpdateInstaller installer;
        UpdateFlowFixture f(installer);
        f.servers.config().update.payload = Payload::UpperCaseZip;
        QVERIFY(agreeUntil(f, u"never"_s));
        QCOMPARE(f.exitCodes, QList<int>({0}));
        QCOMPARE(installer.launched.size(), 1);
        const QString expected =
            QDir(f.temp.filePath(u"updates"_s)).filePath(u"lumetra_update.exe"_s);
        QCOMPARE(installer.launched[0].installerPath, expected);
        QCOMPARE(installer.launched[0].downloadPath, expected);
        QCOMPARE(readFile(expected), fake::UpdatePackages::newAgent(u"0.2.0"_s));
        QVERIFY(!installer.launched[0].feedSignature.isEmpty());
    }

    void hookOutcomesDoNotStopTheInstallation_data() {
        QTest::addColumn<int>("behaviour"); // 0 completes, 1 fails, 2 never ends
        QTest::addColumn<QString>("line");
        QTest::newRow("completes") << 0 << u"Session stopped and data flushed."_s;
        QTest::newRow("fails")
            << 1 << u"WARNING: Before-install hook error: sync broke — proceeding anyway"_s;
        QTest::newRow("overruns 30 s") << 2 << u"[Updater] Before-install hook timed out"_s;
    }
    void hookOutcomesDoNotStopTheInstallation() {
        QFETCH(int, behaviour);
        QFETCH(QString, line);
        FakeUpdateInstaller installer;
        UpdateFlowFixture f(installer);
        int calls = 0;
        VirtualClock& clock = f.clock;
        BeforeInstallHook::set([&calls, &clock, behaviour]() -> QCoro::Task<void> {
            ++calls;
            if (behaviour == 1) {
                throw std::runtime_error("sync broke");
            }
            if (behaviour == 2) {
                QObject context;
                co_await clock.sleep(40'000, &context);
            }
            co_return;
        });
        LogCapture log;
        QVERIFY(agreeUntil(f, u"installing"_s));
        // Thirty seconds of the hook's limit pass in steps.
        QVERIFY(f.runUntil([&] {
            f.clock.advance(1000);
            return !f.exitCodes.isEmpty();
        }));
        // The overrunning hook still finishes in its own time.
        f.clock.advance(20'000);
        QCOMPARE(calls, 1);
        QCOMPARE(f.exitCodes, QList<int>({0}));
        bool logged = false;
        for (const QString& l : log.lines()) {
            logged = logged || l.contains(line);
        }
        QVERIFY2(logged, qPrintable(log.lines().join(u'\n')));
        QCOMPARE(installer.launched.size(), 1);
    }

    // The agent runs as an AppImage of this user's: the update replaces that file, is started
    // from it, and the agent asks to exit with 0 once the before-install hook has run.
    void installedUpdateReplacesTheRunningAppImage_data() {
        QTest::addColumn<Payload>("payload");
        QTest::newRow("inside a ZIP") << Payload::Zip;
        QTest::newRow("downloaded directly") << Payload::AppImage;
    }
    void installedUpdateReplacesTheRunningAppImage() {
        QFETCH(Payload, payload);
        RunningAppImage running;
        auto installer =
            AppImageUpdateInstaller::fromEnvironment(fake::FakeServers::updatePublicKey());
        QVERIFY(installer->canInstall());
        auto f = std::make_unique<UpdateFlowFixture>(*installer);
        f->servers.config().update.payload = payload;
        // The hook sees the old file in place and no exit asked for yet.
        int hookRuns = 0;
        bool hookRanFirst = false;
        const QList<int>& codes = f->exitCodes;
        const QString runningPath = running.path;
        const QByteArray oldContent = running.oldContent;
        BeforeInstallHook::set([&, runningPath, oldContent]() -> QCoro::Task<void> {
            ++hookRuns;
            hookRanFirst = codes.isEmpty() && readFile(runningPath) == oldContent;
            co_return;
        });
        LogCapture log;
        QVERIFY(agreeUntil(*f, u"never"_s));
        QCOMPARE(hookRuns, 1);
        QVERIFY(hookRanFirst);
        QCOMPARE(codes, QList<int>({0}));
        QCOMPARE(f->host.topKind(), u"installing"_s);
        QCOMPARE(readFile(running.path), fake::UpdatePackages::newAgent(u"0.2.0"_s));
        // Read, write and run for its owner only.
        QCOMPARE(QFileInfo(running.path).permissions().toInt() & 0x7777, 0x7700);
        const QString logText = QString::fromUtf8(
            readFile(QDir(f->temp.filePath(u"updates"_s)).filePath(u"lumetra_update.log"_s)));
        QVERIFY(logText.contains(u"] Launching installer detached — app will exit now.\n"_s));
        QVERIFY(logText.contains(u"] Current app v0.1.0 exiting — installer will relaunch.\n"_s));
        QVERIFY(logText.contains(u"] === Lumetra Agent Update Log ===\n"_s));

        // The agent's side goes away; the started update carries on and reports in.
        f.reset();
        installer.reset();
        QVERIFY(waitForFile(running.startedRecord()));
        QTest::qWait(100);
        const QList<QByteArray> record = readFile(running.startedRecord()).split('\n');
        QCOMPARE(QString::fromLocal8Bit(record.value(0)), running.path);
        // Detached: not a child of the agent, so the agent's exit does not take it along.
        const qint64 parent = record.value(1).toLongLong();
        QVERIFY(parent > 0);
        QVERIFY(parent != qint64(::getpid()));
        QCOMPARE(record.size(), 3); // path, parent, and no arguments
        const QStringList leftovers =
            QDir(running.dir.path())
                .entryList({u".lumetra-update-*"_s}, QDir::Files | QDir::Hidden);
        QVERIFY(leftovers.isEmpty());
    }

    // An agent the package manager updates offers nothing to install and fetches nothing,
    // however the release is signed.
    void notRunningFromAFileOfOursTriesNoReplacement_data() {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("signed release") << Fault::None;
        QTest::newRow("badly signed release") << Fault::BadSignature;
    }
    void notRunningFromAFileOfOursTriesNoReplacement() {
        QFETCH(Fault, fault);
        qunsetenv("APPIMAGE");
        const auto installer =
            AppImageUpdateInstaller::fromEnvironment(fake::FakeServers::updatePublicKey());
        UpdateFlowFixture f(*installer);
        f.servers.config().update.fault = fault;
        LogCapture log;
        QVERIFY(agreeUntil(f, u"updateAvailable"_s));
        QCOMPARE(topMessage(f.host), AutoUpdateService::packageManagerNote());
        QVERIFY(!f.host.top()->findChild<QPushButton*>(u"updateNowButton"_s));
        QVERIFY(!f.host.top()->findChild<QPushButton*>(u"laterButton"_s));
        QVERIFY(f.host.click(u"okButton"_s));
        QVERIFY(f.runUntil([&] { return !f.service->isChecking(); }));
        f.settle();
        QCOMPARE(f.host.openCount(), 0);
        QCOMPARE(f.host.historyKinds(),
                 QStringList({u"loading"_s, u"loading"_s, u"updateAvailable"_s}));
        QVERIFY(f.exitCodes.isEmpty());
        QCOMPARE(f.servers.requests().size(), 2); // the feed and the notes
        QVERIFY(!log.contains(u"Launching installer detached — app will exit now."_s));
        QCOMPARE(QDir(f.temp.filePath(u"updates"_s))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    void aFileNotOursIsNeverReplaced_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("another user's file") << u"foreign"_s;
        QTest::newRow("a link to our file") << u"link"_s;
        QTest::newRow("a missing file") << u"missing"_s;
        QTest::newRow("a relative name") << u"relative"_s;
    }
    void aFileNotOursIsNeverReplaced() {
        QFETCH(QString, kind);
        RunningAppImage ours;
        QString named = ours.path;
        if (kind == u"foreign"_s) {
            if (::getuid() == 0) {
                QCOMPARE(::chown(QFile::encodeName(ours.path).constData(), 65534, 65534), 0);
            } else {
                named = u"/etc/hostname"_s;
            }
        } else if (kind == u"link"_s) {
            named = ours.dir.filePath(u"link.AppImage"_s);
            QVERIFY(QFile::link(ours.path, named));
        } else if (kind == u"missing"_s) {
            named = ours.dir.filePath(u"gone.AppImage"_s);
        } else {
            named = u"Lumetra.AppImage"_s;
        }
        qputenv("APPIMAGE", QFile::encodeName(named));
        const auto installer =
            AppImageUpdateInstaller::fromEnvironment(fake::FakeServers::updatePublicKey());
        QVERIFY(!installer->canInstall());
        QTemporaryDir other;
        const QString update = other.filePath(u"update.AppImage"_s);
        QFile file(update);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fake::UpdatePackages::newAgent(u"0.2.0"_s));
        file.close();
        try {
            installer->launch({update, update, {}});
            QFAIL("replaced a file that is not ours");
        } catch (const std::exception& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     u"this installation is updated by the system's package manager"_s);
        }
        QCOMPARE(readFile(ours.path), ours.oldContent);
    }
};

QTEST_MAIN(UpdateFlowsTest)
#include "tst_UpdateFlows.moc"
