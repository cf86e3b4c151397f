#include "E2eSession.h"

#include "services/credentials/KeychainSecureStore.h"
#include "services/credentials/SecureStoreError.h"
#include "support/TestCoro.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

namespace lumetra::e2e {

E2eSession::E2eSession()
    : m_servers(m_dir.filePath(QStringLiteral("fake-servers.json"))) {}

E2eSession::~E2eSession() {
    // A failed day prints both programs' logs whole: the failure message holds only the start.
    if (QTest::currentTestFailed()) {
        if (m_agent) {
            qWarning().noquote() << QStringLiteral("agent log:\n") + m_agent->log();
        }
        qWarning().noquote() << QStringLiteral("fake servers log:\n") + m_servers.log();
    }
    m_agent.reset();
    m_servers.stop();
    // Leaves no sign-in behind for the next agent started in this test session.
    clearKeyring();
    if (m_windowManager.state() != QProcess::NotRunning) {
        m_windowManager.terminate();
        m_windowManager.waitForFinished();
    }
}

bool E2eSession::fail(const QString& why) {
    m_error = why;
    return false;
}

bool E2eSession::clearKeyring() {
    try {
        KeychainSecureStore keyring;
        test::await(keyring.deleteAll());
    } catch (const SecureStoreError& e) {
        return fail(QStringLiteral("cannot clear the keyring: ") + QString::fromUtf8(e.what()));
    }
    return true;
}

bool E2eSession::startServers(Launch launch) {
    if (launch == Launch::direct) {
        if (!m_servers.start()) {
            return fail(m_servers.errorText());
        }
        m_agent = std::make_unique<AgentProcess>(
            AgentProcess::Servers{m_servers.apiUrl(), m_servers.accountUrl(),
                                  m_servers.geolocationUrl(), m_servers.updateUrl()});
        return true;
    }
    // Ports free a moment ago: the script's servers take them right after.
    QHash<QString, QString> urls;
    QStringList arguments;
    for (const char* role : {"account", "api", "geolocation", "update"}) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost)) {
            return fail(QStringLiteral("no free port on 127.0.0.1"));
        }
        const QString port = QString::number(probe.serverPort());
        urls.insert(QLatin1StringView(role), QStringLiteral("http://127.0.0.1:") + port);
        const QString option = QLatin1StringView(role) == QLatin1StringView("geolocation")
                                   ? QStringLiteral("--geo-port")
                                   : QStringLiteral("--%1-port").arg(QLatin1StringView(role));
        arguments << option << port;
    }
    // An update feed with nothing new, so no update dialog covers the screens.
    arguments << QStringLiteral("--update-fault") << QStringLiteral("no-content");
    m_servers.runElsewhere(urls);
    m_agent = std::make_unique<AgentProcess>(
        AgentProcess::Servers{m_servers.apiUrl(), m_servers.accountUrl(),
                              m_servers.geolocationUrl(), m_servers.updateUrl()},
        AgentProcess::RunScript{QStringLiteral(LUMETRA_RUN_DEMO_SCRIPT),
                                QStringLiteral(LUMETRA_FAKE_SERVERS_PATH), m_servers.stateFile(),
                                arguments});
    return true;
}

bool E2eSession::begin(Launch launch) {
    if (!m_dir.isValid()) {
        return fail(QStringLiteral("no temporary folder"));
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        return fail(QStringLiteral("needs an X server (scripts/with-test-session.sh)"));
    }
    // A window manager, so the agent's window is the active one as on a desktop.
    m_windowManager.start(QStringLiteral("openbox"), {});
    if (!m_windowManager.waitForStarted()) {
        return fail(QStringLiteral("needs openbox (scripts/install-deps.sh)"));
    }
    if (!m_tree.connect()) {
        return fail(m_tree.errorText());
    }
    // The keyring is the test session's, shared by every agent started in it: a sign-in kept
    // by an earlier day would skip the sign-in screen and hold another server's tokens.
    if (!clearKeyring()) {
        return false;
    }
    if (!startServers(launch)) {
        return false;
    }
    if (!m_agent->start()) {
        return fail(QStringLiteral("agent did not start: ") + m_agent->errorText());
    }
    const bool attached = QTest::qWaitFor(
        [&] { return !m_agent->isRunning() || m_tree.attach(m_agent->processId()); },
        kStepTimeoutMs);
    if (!attached || !m_tree.isAttached()) {
        return fail(m_tree.errorText() + QStringLiteral("\n") + m_agent->log());
    }
    return true;
}

std::optional<AccessibleRef> E2eSession::waitFor(const QString& name, bool prefix) {
    std::optional<AccessibleRef> found;
    const bool ended = QTest::qWaitFor(
        [&] {
            if (!m_agent->isRunning()) {
                return true;
            }
            found = m_tree.find(name, prefix);
            return found.has_value();
        },
        kStepTimeoutMs);
    if (!ended || !found) {
        found.reset();
        m_error = QStringLiteral("\"%1\" never showed; on screen:\n%2\nagent log:\n%3")
                      .arg(name, m_agent->isRunning() ? m_tree.dump() : QString(), m_agent->log());
    }
    return found;
}

bool E2eSession::press(const QString& name, bool prefix) {
    const std::optional<AccessibleRef> object = waitFor(name, prefix);
    if (!object) {
        return false;
    }
    // A button that shows but is still disabled (a screen being built) is waited for.
    if (!QTest::qWaitFor([&] { return m_tree.isEnabled(*object); }, kStepTimeoutMs)) {
        return fail(QStringLiteral("\"%1\" stayed disabled").arg(name));
    }
    if (!m_tree.doAction(*object, QStringLiteral("Press"))) {
        return fail(m_tree.errorText());
    }
    return true;
}

bool E2eSession::click(const AccessibleRef& object) {
    const QRect box = m_tree.extents(object);
    if (box.isEmpty()) {
        return fail(QStringLiteral("\"%1\" has no place on the screen").arg(m_tree.name(object)));
    }
    const QPoint middle = box.center();
    const int code = QProcess::execute(QStringLiteral("xdotool"),
                                       {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                        QString::number(middle.x()), QString::number(middle.y()),
                                        QStringLiteral("click"), QStringLiteral("1")});
    if (code != 0) {
        return fail(QStringLiteral("xdotool failed (scripts/install-deps.sh): %1").arg(code));
    }
    return true;
}

std::optional<AccessibleRef> E2eSession::waitForField(const QString& name) {
    // A field and its label share the name; the field is the one that takes text.
    std::optional<AccessibleRef> field;
    const bool found = QTest::qWaitFor(
        [&] {
            for (const AccessibleRef& object : m_tree.findAll(name)) {
                if (AccessibleTree::isTextEntryRole(m_tree.role(object))) {
                    field = object;
                    return true;
                }
            }
            return !m_agent->isRunning();
        },
        kStepTimeoutMs);
    if (!found || !field) {
        m_error = QStringLiteral("no field \"%1\"; on screen:\n%2\nagent log:\n%3")
                      .arg(name, m_agent->isRunning() ? m_tree.dump() : QString(), m_agent->log());
    }
    return field;
}

bool E2eSession::signIn() {
    const std::optional<AccessibleRef> email = waitForField(QStringLiteral("Email Address"));
    if (!email) {
        return false;
    }
    const std::optional<AccessibleRef> password = waitForField(QStringLiteral("Password"));
    if (!password) {
        return false;
    }
    if (!m_tree.setText(*email, QString::fromLatin1(kEmail)) ||
        !m_tree.setText(*password, QString::fromLatin1(kPassword))) {
        return fail(m_tree.errorText());
    }
    if (!press(QStringLiteral("Sign In"))) {
        return false;
    }
    // Home: the project picker is there.
    return waitFor(QStringLiteral("Project")).has_value();
}

bool E2eSession::chooseProject(const QString& title) {
    const std::optional<AccessibleRef> dropdown = waitFor(QStringLiteral("Project"));
    if (!dropdown) {
        return false;
    }
    // Projects load after sign-in: the list is ready when the picker takes input.
    if (!QTest::qWaitFor([&] { return m_tree.isEnabled(*dropdown); }, kStepTimeoutMs)) {
        return fail(QStringLiteral("the project picker stayed disabled"));
    }
    if (!click(*dropdown)) {
        return false;
    }
    // The open list is the picker's child in the tree.
    std::optional<AccessibleRef> entry;
    const bool offered = QTest::qWaitFor(
        [&] { return (entry = m_tree.find(title, false, *dropdown)).has_value(); }, kStepTimeoutMs);
    if (!offered) {
        return fail(
            QStringLiteral("the project list never offered \"%1\"\n%2").arg(title, m_tree.dump()));
    }
    if (!click(*entry)) {
        return false;
    }
    return waitFor(QStringLiteral("Start "), true).has_value();
}

bool E2eSession::startTask(const QString& title) {
    return press(QStringLiteral("Start ") + title) &&
           waitFor(QStringLiteral("Stop ") + title).has_value();
}

bool E2eSession::toggleBreak() {
    const bool wasOnBreak = m_tree.find(QStringLiteral("BREAK")).has_value();
    if (!press(QStringLiteral("BREAK TIME "), true)) {
        return false;
    }
    const bool changed = QTest::qWaitFor(
        [&] { return m_tree.find(QStringLiteral("BREAK")).has_value() != wasOnBreak; },
        kStepTimeoutMs);
    return changed ||
           fail(QStringLiteral("the timer never showed the break change\n") + m_tree.dump());
}

bool E2eSession::stop(const QString& title) {
    if (!press(QStringLiteral("Stop Task"))) {
        return false;
    }
    return waitFor(QStringLiteral("Start ") + title).has_value();
}

bool E2eSession::clockOut() {
    const QList<AccessibleRef> before = m_tree.findAll(QStringLiteral("Clock Out"));
    if (!press(QStringLiteral("Clock Out"))) {
        return false;
    }
    // The question comes up over the home screen; its own "Clock Out" confirms.
    if (!waitFor(QStringLiteral("Cancel"))) {
        return false;
    }
    bool confirmed = false;
    for (const AccessibleRef& object : m_tree.findAll(QStringLiteral("Clock Out"))) {
        if (!before.contains(object) && m_tree.doAction(object, QStringLiteral("Press"))) {
            confirmed = true;
            break;
        }
    }
    if (!confirmed) {
        return fail(QStringLiteral("the clock-out question had no button to confirm\n") +
                    m_tree.dump());
    }
    // Back at sign-in.
    return waitFor(QStringLiteral("Sign In")).has_value();
}

bool E2eSession::waitForClock(int seconds) {
    static const QRegularExpression clock(QStringLiteral("^(\\d{2}):(\\d{2}):(\\d{2})$"));
    const auto reached = [&](const QString& text) {
        const QRegularExpressionMatch shown = clock.match(text);
        return shown.hasMatch() && shown.captured(1).toInt() * 3600 +
                                           shown.captured(2).toInt() * 60 +
                                           shown.captured(3).toInt() >=
                                       seconds;
    };
    const bool shown =
        QTest::qWaitFor([&] { return !m_agent->isRunning() || m_tree.findIf(reached).has_value(); },
                        kStepTimeoutMs);
    return (shown && m_agent->isRunning()) ||
           fail(QStringLiteral("the timer never reached %1 s\n").arg(seconds) + m_tree.dump());
}

bool E2eSession::waitForScreenshots(int count) {
    const QString saved = QStringLiteral("[Screenshot] Saved to local store key=");
    const bool taken = QTest::qWaitFor(
        [&] { return m_agent->count(saved) >= count || !m_agent->isRunning(); }, kStepTimeoutMs);
    return (taken && m_agent->count(saved) >= count) ||
           fail(QStringLiteral("the agent never stored %1 screenshots").arg(count));
}

bool E2eSession::stopServers() {
    return m_servers.stop() ||
           fail(QStringLiteral("the fake servers did not end cleanly\n") + m_servers.log());
}

} // namespace lumetra::e2e
