#include "SecretServiceKeyringLock.h"

#include "SecretServiceNames.h"
#include "SecretServicePrompt.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <optional>
#include <qcoro/qcorodbus.h>

namespace lumetra {

namespace {

using namespace secretservice;

// Free functions on a copy of the connection: the lock may go while a call is out.
QCoro::Task<std::optional<QString>> defaultCollection(QDBusConnection bus) {
    if (!bus.isConnected()) {
        co_return std::nullopt;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kServicePath, kServiceInterface,
                                                       QStringLiteral("ReadAlias"));
    call << QString(kDefaultAlias);
    const QDBusMessage reply = co_await bus.asyncCall(call, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        co_return std::nullopt;
    }
    const QString path = reply.arguments().value(0).value<QDBusObjectPath>().path();
    // Without a default collection the service creates one, asking the user, on first write.
    if (path.isEmpty() || path == kNoPath) {
        co_return std::nullopt;
    }
    co_return path;
}

// None when the service does not say.
QCoro::Task<std::optional<bool>> collectionLocked(QDBusConnection bus, QString collection) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, collection, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    call << QString(kCollection) << QStringLiteral("Locked");
    const QDBusMessage reply = co_await bus.asyncCall(call, kCallTimeoutMs);
    const QVariant value = reply.arguments().value(0).value<QDBusVariant>().variant();
    if (reply.type() != QDBusMessage::ReplyMessage || value.metaType().id() != QMetaType::Bool) {
        co_return std::nullopt;
    }
    co_return value.toBool();
}

} // namespace

std::unique_ptr<KeyringLock> KeyringLock::create() {
    return std::make_unique<SecretServiceKeyringLock>();
}

SecretServiceKeyringLock::SecretServiceKeyringLock(QDBusConnection bus)
    : m_bus(std::move(bus)) {}

QCoro::Task<bool> SecretServiceKeyringLock::isLocked() {
    const QDBusConnection bus = m_bus;
    const std::optional<QString> collection = co_await defaultCollection(bus);
    if (!collection) {
        co_return false;
    }
    const std::optional<bool> locked = co_await collectionLocked(bus, *collection);
    co_return locked.value_or(false);
}

QCoro::Task<bool> SecretServiceKeyringLock::unlock() {
    const QDBusConnection bus = m_bus;
    const std::optional<QString> collection = co_await defaultCollection(bus);
    if (!collection) {
        co_return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kServicePath, kServiceInterface,
                                                       QStringLiteral("Unlock"));
    call << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(*collection)});
    const QDBusMessage reply = co_await bus.asyncCall(call, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        co_return false;
    }
    const QString prompt = reply.arguments().value(1).value<QDBusObjectPath>().path();
    if (!prompt.isEmpty() && prompt != kNoPath) {
        SecretServicePrompt asking(bus, prompt);
        co_await asking.show();
    }
    // Whatever the prompt says, the collection's own flag is the answer: the user may also
    // have unlocked it some other way meanwhile.
    const std::optional<bool> locked = co_await collectionLocked(bus, *collection);
    co_return locked.has_value() && !*locked;
}

} // namespace lumetra
