#include "StartupSequence.h"

#include "ActivationClient.h"
#include "ActivationServer.h"
#include "AppIdentity.h"
#include "BackgroundUpdateCheck.h"
#include "LumetraApp.h"
#include "RootWindow.h"
#include "Theme.h"
#include "core/config/AppConfig.h"
#include "core/utils/LogText.h"
#include "data/database/StoreError.h"
#include "platform/AutostartRegistrar.h"

#include <QCoreApplication>
#include <QDebug>
#include <exception>

namespace lumetra {

namespace {

// Long enough for a busy agent to answer, short enough that a hung one is reported.
constexpr std::chrono::milliseconds kActivationTimeout{5000};

QString storeFailureMessage(const QString& cause, const QString& error, const QString& folder) {
    return QStringLiteral("%1 cannot start: %2\n\n%3\n\nStore folder: %4")
        .arg(AppIdentity::displayName(), cause, error, folder);
}

} // namespace

StartupSequence::StartupSequence(StartupHooks hooks, Clock& clock,
                                 NetworkConnectivity& connectivity, AutostartFactory autostart,
                                 QString storeFolder, QObject* parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
    , m_clock(clock)
    , m_connectivity(connectivity)
    , m_autostart(std::move(autostart))
    , m_storeFolder(std::move(storeFolder)) {}

StartupSequence::~StartupSequence() = default;

void StartupSequence::start() {
    // From the running loop, so that an early failure can end it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            QCoro::connect(run(), this, [](std::optional<int> status) {
                if (status) {
                    QCoreApplication::exit(*status);
                }
            });
        },
        Qt::QueuedConnection);
}

QCoro::Task<std::optional<int>> StartupSequence::run() {
    // 1, the toolkit, is up: the application object exists before the loop runs this. The
    // theme goes on first, so that even a store failure is reported in the agent's own look.
    Theme::apply();
    // Listening comes next: a second start that finds the store locked while this one is
    // still reading a large box must find someone to hand over to.
    listenForActivation();
    std::optional<StoreError> storeFailure;
    try {
        co_await m_hooks.openStore();
    } catch (const StoreError& e) {
        storeFailure = e;
    } catch (const std::exception& e) {
        storeFailure = StoreError(StoreError::Kind::Io, QString::fromUtf8(e.what()));
    }
    if (storeFailure) {
        co_return co_await handleStoreFailure(*storeFailure);
    }

    std::optional<QString> stepFailure;
    try {
        m_hooks.setProductionEnvironment();

        m_window = std::make_unique<RootWindow>();
        m_window->applyWindowOptions();
        m_window->showWhenReady();

        co_await m_hooks.initTray();
        const QString appName = AppIdentity::displayName();
        co_await m_hooks.initNotifications(appName);
        registerLaunchAtLogOn();
        m_hooks.loadPreferences();

        m_updateCheck = std::make_unique<BackgroundUpdateCheck>(m_clock, m_connectivity,
                                                                m_hooks.checkForUpdates);
        m_updateCheck->checkForUpdatesInBackground();

        m_hooks.buildServiceRegistry();
        LumetraApp::build(*m_window, m_hooks.makeFirstScreen);
    } catch (const std::exception& e) {
        stepFailure = QString::fromUtf8(e.what());
    }
    if (stepFailure) {
        m_updateCheck.reset();
        m_window.reset();
        const QString message =
            QStringLiteral("%1 cannot start.\n\n%2").arg(AppIdentity::displayName(), *stepFailure);
        co_await m_hooks.presentFailure(message);
        co_return 1;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<int>> StartupSequence::handleStoreFailure(StoreError error) {
    QString cause = QStringLiteral("its local store could not be opened.");
    if (error.kind() == StoreError::Kind::Locked) {
        // Another agent of this user holds the store: its window is the one to show. Holding
        // the name ourselves means the store's holder is no agent that could answer.
        const QString name = ActivationServer::nameForStore(m_storeFolder);
        if (!m_activation->isListening() &&
            co_await ActivationClient::requestActivation(name, kActivationTimeout)) {
            co_return 0;
        }
        cause = QStringLiteral("another agent is using its local store but does not answer.");
    }
    const QString message = storeFailureMessage(cause, error.message(), m_storeFolder);
    co_await m_hooks.presentFailure(message);
    co_return 1;
}

void StartupSequence::listenForActivation() {
    m_activation = std::make_unique<ActivationServer>(m_clock);
    connect(m_activation.get(), &ActivationServer::activationRequested, this, [this] {
        if (m_window) {
            m_window->bringToFront();
        }
    });
    connect(m_activation.get(), &ActivationServer::quitRequested, this, [this] {
        qInfo().noquote() << QStringLiteral("[Startup] Another start asked this agent to close.");
        m_hooks.quit();
    });
    const QString name = ActivationServer::nameForStore(m_storeFolder);
    // Held by another start: that one is the agent, and this start hands over to it.
    if (m_activation->listen(name) == ActivationServer::Listen::Failed) {
        qWarning().noquote() << QStringLiteral("[Startup] Another start cannot reach this agent "
                                               "through %1.")
                                    .arg(name);
    }
}

StartupSequence::AutostartFactory StartupSequence::autostartFor(bool demoBuild,
                                                                AutostartFactory installed) {
    if (!demoBuild) {
        return installed;
    }
    return []() -> std::unique_ptr<AutostartRegistrar> {
        // The demo runs from its build folder; at log-on it would start against servers
        // that are not there.
        qInfo().noquote() << QStringLiteral("[Startup] Demo build: launch at log-on is not "
                                            "registered.");
        return nullptr;
    };
}

void StartupSequence::registerLaunchAtLogOn() {
    // Best effort: the agent works the same without it, so no failure is reported.
    try {
        const std::unique_ptr<AutostartRegistrar> launcher = m_autostart();
        if (!launcher) {
            return;
        }
        const LaunchTarget::Choice target = m_hooks.launchTarget();
        if (target.path.isEmpty()) {
            qInfo().noquote() << QStringLiteral("[Startup] Launch at log-on is not registered: ") +
                                     LogText::escaped(target.refusal);
            // An entry left by an earlier start may name exactly such a file.
            launcher->disable(AppIdentity::displayName());
            return;
        }
        launcher->configure(AppIdentity::displayName(), target.path);
        launcher->enable();
    } catch (...) {
    }
}

} // namespace lumetra
