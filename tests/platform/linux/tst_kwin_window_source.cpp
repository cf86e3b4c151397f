// The KWin source of the foreground-window log against a fake KWin on the private bus of
// scripts/with-test-session.sh. The fake does what KWin's scripting interface does: it loads
// the agent's script from its file, runs it in a JavaScript engine against a workspace shaped
// as Plasma 5's or Plasma 6's, and the script's callDBus calls go out over the bus.
#include "platform/linux/ActiveWindowServiceKWin.h"
#include "platform/linux/DesktopSession.h"
#include "platform/linux/WaylandConnection.h"
#include "platform/linux/WaylandUnavailable.h"
#include "platform/linux/WindowSourceChooser.h"
#include "support/BusThread.h"
#include "support/LogCapture.h"
#include "support/TestCoro.h"

#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QJSEngine>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <qcoro/qcorodbus.h>

using namespace lumetra;
using test::await;

namespace {

const QString kKWin = QStringLiteral("org.kde.KWin");

// A window as a KWin script sees it.
class FakeWindow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption NOTIFY captionChanged)
    Q_PROPERTY(QString resourceClass MEMBER resourceClass CONSTANT)
    Q_PROPERTY(int pid MEMBER pid CONSTANT)

public:
    FakeWindow(QString caption, QString windowClass, int processId, QObject* parent)
        : QObject(parent)
        , resourceClass(std::move(windowClass))
        , pid(processId)
        , m_caption(std::move(caption)) {}

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption) {
        m_caption = caption;
        Q_EMIT captionChanged();
    }

    QString resourceClass;
    int pid = 0;

Q_SIGNALS:
    void captionChanged();

private:
    QString m_caption;
};

// Plasma 6's workspace: the active window and windowActivated.
class Workspace6 final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* activeWindow MEMBER active)

public:
    using QObject::QObject;
    QObject* active = nullptr;
    void activate(QObject* window) {
        active = window;
        Q_EMIT windowActivated(window);
    }

Q_SIGNALS:
    void windowActivated(QObject* window);
};

// Plasma 5's workspace: the active client and clientActivated.
class Workspace5 final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* activeClient MEMBER active)

public:
    using QObject::QObject;
    QObject* active = nullptr;
    void activate(QObject* window) {
        active = window;
        Q_EMIT clientActivated(window);
    }

Q_SIGNALS:
    void clientActivated(QObject* window);
};

// What the script's callDBus reaches: a method call with the arguments as they are.
class ScriptHost final : public QObject {
    Q_OBJECT

public:
    explicit ScriptHost(QDBusConnection bus)
        : m_bus(std::move(bus)) {}

    Q_INVOKABLE void callDBus(const QVariantList& args) {
        if (args.size() < 4) {
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(args[0].toString(), args[1].toString(),
                                                           args[2].toString(), args[3].toString());
        call.setArguments(args.mid(4));
        m_bus.call(call, QDBus::NoBlock);
    }

private:
    QDBusConnection m_bus;
};

// One loaded script: run() evaluates it in an engine of its own.
class FakeScript final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kwin.Script")

public:
    FakeScript(QString source, QObject* workspace, QDBusConnection bus, QObject* parent)
        : QObject(parent)
        , m_source(std::move(source))
        , m_workspace(workspace)
        , m_host(std::move(bus)) {}

    QString error;
    bool ran = false;

public Q_SLOTS:
    void run() {
        ran = true;
        // Ours, not the engine's to delete.
        QJSEngine::setObjectOwnership(m_workspace, QJSEngine::CppOwnership);
        QJSEngine::setObjectOwnership(&m_host, QJSEngine::CppOwnership);
        m_engine.globalObject().setProperty(QStringLiteral("workspace"),
                                            m_engine.newQObject(m_workspace));
        m_engine.globalObject().setProperty(QStringLiteral("__host"), m_engine.newQObject(&m_host));
        m_engine.evaluate(QStringLiteral(
            "function callDBus() { __host.callDBus(Array.prototype.slice.call(arguments)); }"));
        const QJSValue result = m_engine.evaluate(m_source);
        if (result.isError()) {
            error = result.toString();
        }
    }

private:
    QString m_source;
    QObject* m_workspace;
    ScriptHost m_host;
    QJSEngine m_engine;
};

// org.kde.kwin.Scripting at /Scripting.
class FakeScripting final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kwin.Scripting")

public:
    // Set through BusThread::run before the agent asks.
    bool plasma6 = true;
    QObject* workspace = nullptr;
    QMap<QString, FakeScript*> loaded;
    QStringList unloaded;

public Q_SLOTS:
    int loadScript(const QString& filePath, const QString& pluginName) {
        if (loaded.contains(pluginName)) {
            return -1;
        }
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly)) {
            return -1;
        }
        const int id = m_nextId++;
        auto* script =
            new FakeScript(QString::fromUtf8(file.readAll()), workspace, connection(), this);
        const QString path =
            plasma6 ? QStringLiteral("/Scripting/Script%1").arg(id) : QStringLiteral("/%1").arg(id);
        connection().registerObject(path, script, QDBusConnection::ExportAllSlots);
        loaded.insert(pluginName, script);
        return id;
    }
    bool unloadScript(const QString& pluginName) {
        unloaded << pluginName;
        FakeScript* script = loaded.take(pluginName);
        delete script;
        return script != nullptr;
    }

private:
    int m_nextId = 0;
};

ActiveWindowInfo infoOr(const std::optional<ActiveWindowInfo>& info) {
    return info.value_or(ActiveWindowInfo(QStringLiteral("(none)"), {}, 0));
}

} // namespace

class KWinWindowSourceTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(),
                 "needs a session bus: run inside scripts/with-test-session.sh");
        QVERIFY(m_entries.isValid());
        QVERIFY(QDir(m_entries.path()).mkpath(QStringLiteral("applications")));
        m_sleeper.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(m_sleeper.waitForStarted(5000));
    }
    void cleanupTestCase() {
        m_sleeper.kill();
        m_sleeper.waitForFinished(3000);
    }

    void theScriptReportsTheActiveWindowAndItsChanges_data() {
        QTest::addColumn<bool>("plasma6");
        QTest::newRow("Plasma 6") << true;
        QTest::newRow("Plasma 5") << false;
    }
    void theScriptReportsTheActiveWindowAndItsChanges() {
        QFETCH(bool, plasma6);
        test::BusThread kwin;
        FakeScripting* scripting = kwin.start<FakeScripting>(kKWin, QStringLiteral("/Scripting"));
        QVERIFY(kwin.registered());
        FakeWindow* editor = nullptr;
        FakeWindow* browser = nullptr;
        const auto activate = [&](FakeWindow* window) {
            kwin.run([&] {
                if (plasma6) {
                    static_cast<Workspace6*>(scripting->workspace)->activate(window);
                } else {
                    static_cast<Workspace5*>(scripting->workspace)->activate(window);
                }
            });
        };
        const auto sleeperPid = int(m_sleeper.processId());
        kwin.run([&] {
            scripting->plasma6 = plasma6;
            scripting->workspace = plasma6 ? static_cast<QObject*>(new Workspace6(scripting))
                                           : static_cast<QObject*>(new Workspace5(scripting));
            editor = new FakeWindow(QStringLiteral("notes.txt – Editor"),
                                    QStringLiteral("lumetra-editor"), sleeperPid, scripting);
            // A process that is gone: the window class names the program.
            browser = new FakeWindow(QStringLiteral("Start page"),
                                     QStringLiteral("lumetra-browser"), 0, scripting);
        });
        activate(editor);

        {
            ActiveWindowServiceKWin source(QDBusConnection::sessionBus(), names());
            // The first poll loads and runs the script, which reports what is in front at once.
            await(source.getActiveWindow());
            QString error;
            bool ran = false;
            kwin.run([&] {
                FakeScript* script = scripting->loaded.value(
                    QString::fromLatin1(ActiveWindowServiceKWin::kPluginName));
                ran = script != nullptr && script->ran;
                error = script != nullptr ? script->error : QStringLiteral("not loaded");
            });
            QVERIFY(ran);
            QCOMPARE(error, QString());
            QTRY_COMPARE(infoOr(await(source.getActiveWindow())),
                         ActiveWindowInfo(QStringLiteral("sleep"),
                                          QStringLiteral("notes.txt – Editor"),
                                          quint32(sleeperPid)));

            kwin.run([&] { editor->setCaption(QStringLiteral("todo.txt – Editor")); });
            QTRY_COMPARE(infoOr(await(source.getActiveWindow())).windowTitle(),
                         QStringLiteral("todo.txt – Editor"));

            activate(browser);
            QTRY_COMPARE(infoOr(await(source.getActiveWindow())),
                         ActiveWindowInfo(QStringLiteral("lumetra-browser"),
                                          QStringLiteral("Start page"), 0));
            // The caption of a window no longer in front no longer reports.
            kwin.run([&] { editor->setCaption(QStringLiteral("retitled behind")); });
            activate(nullptr);
            QTRY_COMPARE(await(source.getActiveWindow()), std::optional<ActiveWindowInfo>());
        }
        // Gone with the source: the script is unloaded.
        QTRY_VERIFY([&] {
            bool unloaded = false;
            kwin.run([&] {
                unloaded = scripting->unloaded.contains(
                    QString::fromLatin1(ActiveWindowServiceKWin::kPluginName));
            });
            return unloaded;
        }());
    }

    // Someone else on the bus cannot pose as KWin.
    void onlyKWinIsHeard() {
        test::BusThread kwin;
        FakeScripting* scripting = kwin.start<FakeScripting>(kKWin, QStringLiteral("/Scripting"));
        kwin.run([&] { scripting->workspace = new Workspace6(scripting); });
        ActiveWindowServiceKWin source(QDBusConnection::sessionBus(), names());
        await(source.getActiveWindow());
        QDBusConnection impostor =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("impostor"));
        QDBusMessage call = QDBusMessage::createMethodCall(
            QDBusConnection::sessionBus().baseService(),
            QStringLiteral("/org/lumetra/ActiveWindow"), QStringLiteral("org.lumetra.ActiveWindow"),
            QStringLiteral("Update"));
        call << QStringLiteral("Fake") << QStringLiteral("fake") << QStringLiteral("1");
        // Answered (the object is there) and ignored.
        const QDBusMessage reply =
            await([](QDBusConnection bus, QDBusMessage message) -> QCoro::Task<QDBusMessage> {
                QDBusPendingCall pending = bus.asyncCall(message);
                co_return co_await pending;
            }(impostor, call));
        QDBusConnection::disconnectFromBus(QStringLiteral("impostor"));
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(await(source.getActiveWindow()), std::optional<ActiveWindowInfo>());
    }

    // A script of ours left loaded by a run that ended without unloading it is replaced.
    void aScriptLeftLoadedIsReplaced() {
        test::BusThread kwin;
        FakeScripting* scripting = kwin.start<FakeScripting>(kKWin, QStringLiteral("/Scripting"));
        FakeWindow* window = nullptr;
        kwin.run([&] {
            auto* workspace = new Workspace6(scripting);
            scripting->workspace = workspace;
            window = new FakeWindow(QStringLiteral("Left over"), QStringLiteral("lumetra-left"), 0,
                                    scripting);
            workspace->active = window;
            scripting->loaded.insert(
                QString::fromLatin1(ActiveWindowServiceKWin::kPluginName),
                new FakeScript(QString(), workspace, QDBusConnection::sessionBus(), scripting));
        });
        ActiveWindowServiceKWin source(QDBusConnection::sessionBus(), names());
        QTRY_COMPARE(infoOr(await(source.getActiveWindow())).windowTitle(),
                     QStringLiteral("Left over"));
    }

    void theChooserTakesKWinWhereNoProtocolIs() {
        test::BusThread kwin;
        kwin.start<FakeScripting>(kKWin, QStringLiteral("/Scripting"));
        QVERIFY(kwin.registered());
        test::LogCapture log;
        // No compositor reachable: a Plasma session is told by KWin on the bus.
        const DesktopSession session{
            .wayland = true,
            .connect = []() -> std::unique_ptr<WaylandConnection> {
                throw WaylandUnavailable("cannot connect to Wayland display wayland-0");
            },
            .bus = QDBusConnection::sessionBus(),
        };
        std::unique_ptr<ActiveWindowService> chosen;
        try {
            chosen = WindowSourceChooser::choose(session);
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        QVERIFY(dynamic_cast<ActiveWindowServiceKWin*>(chosen.get()) != nullptr);
        QCOMPARE(log.lines(), QStringList{QStringLiteral(
                                  "[WindowTracking] Foreground window from KWin's scripting "
                                  "interface")});
    }

private:
    AppIdProgramName names() const {
        return AppIdProgramName({m_entries.filePath(QStringLiteral("applications"))});
    }

    QTemporaryDir m_entries;
    QProcess m_sleeper;
};

QTEST_GUILESS_MAIN(KWinWindowSourceTest)
#include "tst_kwin_window_source.moc"
