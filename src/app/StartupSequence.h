#pragma once

#include "StartupHooks.h"

#include <QObject>
#include <memory>
#include <optional>

namespace lumetra {

class ActivationServer;
class AutostartRegistrar;
class BackgroundUpdateCheck;
class Clock;
class NetworkConnectivity;
class RootWindow;
class StoreError;

// The agent's start, step by step in its fixed order, on the event loop.
class StartupSequence final : public QObject {
    Q_OBJECT

public:
    using AutostartFactory = std::function<std::unique_ptr<AutostartRegistrar>()>;

    StartupSequence(StartupHooks hooks, Clock& clock, NetworkConnectivity& connectivity,
                    AutostartFactory autostart, QString storeFolder, QObject* parent = nullptr);
    ~StartupSequence() override;

    // The demo build registers nothing at log-on and says so; any other build uses installed.
    static AutostartFactory autostartFor(bool demoBuild, AutostartFactory installed);

    // Runs every step. Empty when the agent is up and running; otherwise the status with which
    // the process should end (0 when another agent on the same store took over).
    QCoro::Task<std::optional<int>> run();
    // Runs the steps from the event loop and ends the process when they say so.
    void start();

    RootWindow* window() const { return m_window.get(); }

private:
    QCoro::Task<std::optional<int>> handleStoreFailure(StoreError error);
    void registerLaunchAtLogOn();
    void listenForActivation();

    StartupHooks m_hooks;
    Clock& m_clock;
    NetworkConnectivity& m_connectivity;
    AutostartFactory m_autostart;
    QString m_storeFolder;
    std::unique_ptr<ActivationServer> m_activation;
    std::unique_ptr<BackgroundUpdateCheck> m_updateCheck;
    std::unique_ptr<RootWindow> m_window;
};

} // namespace lumetra
