#include "PrivateKeyring.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QTest>

namespace lumetra::test {

namespace {

const QString kSecrets = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kLogin = QStringLiteral("/org/freedesktop/secrets/collection/login");

QString errorOf(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ReplyMessage
               ? QString()
               : reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
}

QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                  const QList<QVariant>& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(kSecrets, path, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message);
}

} // namespace

PrivateKeyring::~PrivateKeyring() {
    stop(m_keyring);
    stop(m_bus);
}

void PrivateKeyring::stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

QString PrivateKeyring::start() {
    if (!m_dir.isValid()) {
        return QStringLiteral("no temporary folder");
    }
    const QString root = m_dir.path();
    for (const char* sub : {"services", "home", "run"}) {
        QDir(root).mkpath(QString::fromLatin1(sub));
    }
    QFile::setPermissions(root + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Nothing activatable: no prompter can come, so every prompt is dismissed at once.
    QFile config(root + QStringLiteral("/bus.conf"));
    if (!config.open(QIODevice::WriteOnly)) {
        return QStringLiteral("cannot write the bus configuration");
    }
    config.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <servicedir>%1/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                     .arg(root)
                     .toUtf8());
    config.close();

    m_bus.setProgram(QStringLiteral("dbus-daemon"));
    m_bus.setArguments({QStringLiteral("--config-file=") + config.fileName(),
                        QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    m_bus.start();
    if (!m_bus.waitForStarted(10'000)) {
        return QStringLiteral("dbus-daemon did not start: ") + m_bus.errorString();
    }
    QByteArray address;
    while (!address.contains('\n')) {
        if (!m_bus.waitForReadyRead(10'000)) {
            return QStringLiteral("dbus-daemon gave no address: ") +
                   QString::fromLocal8Bit(m_bus.readAllStandardError());
        }
        address += m_bus.readAllStandardOutput();
    }
    address = address.trimmed();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(address));
    environment.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"),
                       root + QStringLiteral("/home/.local/share"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/home/.config"));
    m_keyring.setProcessEnvironment(environment);
    m_keyring.setProgram(QStringLiteral("gnome-keyring-daemon"));
    m_keyring.setArguments({QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                            QStringLiteral("--components=secrets")});
    m_keyring.start();
    if (!m_keyring.waitForStarted(10'000)) {
        return QStringLiteral("gnome-keyring-daemon did not start: ") + m_keyring.errorString();
    }
    // The password of a new login collection; an empty one would create none.
    m_keyring.write(kPassword);
    m_keyring.closeWriteChannel();

    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    const bool ready = QTest::qWaitFor(
        [] {
            const QDBusMessage reply =
                call(kServicePath, kServiceInterface, QStringLiteral("ReadAlias"),
                     {QStringLiteral("default")});
            return reply.type() == QDBusMessage::ReplyMessage &&
                   reply.arguments().value(0).value<QDBusObjectPath>().path() == kLogin;
        },
        10'000);
    if (!ready) {
        return QStringLiteral("the keyring did not come up with a login collection: ") +
               QString::fromLocal8Bit(m_keyring.readAllStandardError());
    }
    return QString();
}

QString PrivateKeyring::lock() {
    return errorOf(call(kServicePath, kServiceInterface, QStringLiteral("Lock"),
                        {QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(kLogin)})}));
}

QString PrivateKeyring::unlockWithPassword() {
    const QDBusMessage opened =
        call(kServicePath, kServiceInterface, QStringLiteral("OpenSession"),
             {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
    if (!errorOf(opened).isEmpty()) {
        return errorOf(opened);
    }
    const QDBusObjectPath session = opened.arguments().value(1).value<QDBusObjectPath>();
    QDBusArgument secret;
    secret.beginStructure();
    secret << session << QByteArray() << QByteArray(kPassword) << QStringLiteral("text/plain");
    secret.endStructure();
    // gnome-keyring's own way in for its unlock dialog, without the dialog.
    return errorOf(call(
        kServicePath, QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
        QStringLiteral("UnlockWithMasterPassword"),
        {QVariant::fromValue(QDBusObjectPath(kLogin)), QVariant::fromValue(secret)}));
}

bool PrivateKeyring::isLocked() {
    const QDBusMessage reply =
        call(kLogin, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
             {QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked")});
    return reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
}

} // namespace lumetra::test
