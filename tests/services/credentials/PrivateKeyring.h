#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace lumetra::test {

// A D-Bus session bus and a GNOME keyring of the test's own, in a throwaway home: a login
// collection that opens with kPassword, and nothing on the bus that could show a prompt, so
// the keyring dismisses every unlock prompt at once, as a user who cancels it would. The
// test session's own keyring is never touched, and tests beside this one never see this one.
class PrivateKeyring final {
public:
    static constexpr auto kPassword = "lumetra-private-keyring";

    PrivateKeyring() = default;
    ~PrivateKeyring();
    Q_DISABLE_COPY_MOVE(PrivateKeyring)

    // Starts both and points this process's session bus at them; run it before anything in
    // the process uses the session bus. Empty when it worked, otherwise what went wrong.
    QString start();

    // What a user does with the keyring. Each answers what went wrong, empty when nothing.
    QString lock();
    // As typing the password into the keyring's prompt would.
    QString unlockWithPassword();
    bool isLocked();

private:
    static void stop(QProcess& process);

    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_keyring;
};

} // namespace lumetra::test
