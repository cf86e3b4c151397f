#pragma once

#include "AccessibleTree.h"
#include "AgentProcess.h"
#include "FakeServersProcess.h"

#include <QProcess>
#include <QTemporaryDir>
#include <memory>

namespace lumetra::e2e {

// One person's day with the real agent: a window manager on the test session's X server, the
// fake company servers, the agent, and the agent's accessibility tree to work it with. Every
// step returns false with error() saying what was missing, so a test reads as the day does.
class E2eSession final {
public:
    static constexpr int kStepTimeoutMs = 45'000;
    static constexpr auto kEmail = "demo@lumetra.test";
    static constexpr auto kPassword = "demo-password";

    E2eSession();
    ~E2eSession();
    Q_DISABLE_COPY_MOVE(E2eSession)

    enum class Launch {
        // The servers and the agent started by the test.
        direct,
        // Both started by the demo's run script, on ports the test chose.
        runScript,
    };

    // Window manager, servers, agent, and the agent on the accessibility bus.
    bool begin(Launch launch = Launch::direct);

    bool signIn();
    // Opens the project list with the pointer and clicks the project, as a person would.
    bool chooseProject(const QString& title);
    bool startTask(const QString& title);
    bool toggleBreak();
    bool stop(const QString& title);
    bool clockOut();

    // Waits until the timer on screen shows at least this many seconds.
    bool waitForClock(int seconds);
    // Waits until the agent has taken and stored at least this many screenshots.
    bool waitForScreenshots(int count);
    // Ends the fake servers so their state file holds everything they accepted.
    bool stopServers();

    AgentProcess& agent() { return *m_agent; }
    FakeServersProcess& servers() { return m_servers; }
    AccessibleTree& tree() { return m_tree; }
    QString error() const { return m_error; }

    // Waits for an object by name; sets error() with what was on screen when it never came.
    std::optional<AccessibleRef> waitFor(const QString& name, bool prefix = false);
    // The text field of that name (not its label).
    std::optional<AccessibleRef> waitForField(const QString& name);
    bool press(const QString& name, bool prefix = false);
    // A real pointer click (XTest) in the middle of the object.
    bool click(const AccessibleRef& object);

private:
    bool fail(const QString& why);
    bool startServers(Launch launch);
    // The agent's sign-in as the test session's keyring keeps it.
    bool clearKeyring();

    QTemporaryDir m_dir;
    QProcess m_windowManager;
    FakeServersProcess m_servers;
    std::unique_ptr<AgentProcess> m_agent;
    AccessibleTree m_tree;
    QString m_error;
};

} // namespace lumetra::e2e
