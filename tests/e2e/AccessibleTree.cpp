#include "AccessibleTree.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QQueue>

namespace lumetra::e2e {

namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
constexpr int kStateEnabled = 8;
constexpr int kStateShowing = 25;
constexpr int kStateVisible = 30;
constexpr quint32 kScreenCoordinates = 0;
// A search never walks more than this: a loop in a broken tree must not hang the test.
constexpr int kMaxObjects = 4000;

bool hasState(const QList<quint32>& words, int bit) {
    const int word = bit / 32;
    return word < words.size() && (words.at(word) & (1U << (bit % 32))) != 0;
}

} // namespace

AccessibleTree::~AccessibleTree() {
    if (!m_connectionName.isEmpty()) {
        QDBusConnection::disconnectFromBus(m_connectionName);
    }
}

bool AccessibleTree::connect() {
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) {
        m_error = QStringLiteral("no session bus");
        return false;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusReply<QString> address = session.call(call);
    if (!address.isValid() || address.value().isEmpty()) {
        m_error =
            QStringLiteral("no accessibility bus (at-spi2-core): ") + address.error().message();
        return false;
    }
    m_connectionName = QStringLiteral("e2e-a11y-%1").arg(reinterpret_cast<quintptr>(this));
    const QDBusConnection bus = QDBusConnection::connectToBus(address.value(), m_connectionName);
    if (!bus.isConnected()) {
        m_error = bus.lastError().message();
        return false;
    }
    return true;
}

bool AccessibleTree::attach(qint64 processId) {
    QDBusConnection bus(m_connectionName);
    const QStringList names = bus.interface()->registeredServiceNames().value();
    for (const QString& service : names) {
        if (!service.startsWith(QLatin1Char(':'))) {
            continue;
        }
        if (qint64(bus.interface()->servicePid(service).value()) != processId) {
            continue;
        }
        // The program's root answers with its name; other connections of the process do not.
        const AccessibleRef root{service, kRootPath};
        QDBusMessage probe = QDBusMessage::createMethodCall(
            service, kRootPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        probe << kAccessible << QStringLiteral("Name");
        if (bus.call(probe).type() == QDBusMessage::ReplyMessage) {
            m_application = root;
            return true;
        }
    }
    m_error = QStringLiteral("process %1 is not on the accessibility bus").arg(processId);
    return false;
}

QList<AccessibleRef> AccessibleTree::children(const AccessibleRef& object) {
    QDBusMessage call = QDBusMessage::createMethodCall(object.service, object.path, kAccessible,
                                                       QStringLiteral("GetChildren"));
    const QDBusMessage reply = QDBusConnection(m_connectionName).call(call);
    QList<AccessibleRef> result;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return result;
    }
    const QDBusArgument array = reply.arguments().at(0).value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        QString service;
        QDBusObjectPath path;
        array.beginStructure();
        array >> service >> path;
        array.endStructure();
        result << AccessibleRef{service, path.path()};
    }
    array.endArray();
    return result;
}

QList<quint32> AccessibleTree::states(const AccessibleRef& object) {
    QDBusMessage call = QDBusMessage::createMethodCall(object.service, object.path, kAccessible,
                                                       QStringLiteral("GetState"));
    const QDBusMessage reply = QDBusConnection(m_connectionName).call(call);
    QList<quint32> words;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return words;
    }
    const QDBusArgument array = reply.arguments().at(0).value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        quint32 word = 0;
        array >> word;
        words << word;
    }
    array.endArray();
    return words;
}

QString AccessibleTree::textProperty(const AccessibleRef& object, const QString& property) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        object.service, object.path, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    call << kAccessible << property;
    const QDBusMessage reply = QDBusConnection(m_connectionName).call(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    return qvariant_cast<QDBusVariant>(reply.arguments().at(0)).variant().toString();
}

QString AccessibleTree::name(const AccessibleRef& object) {
    return textProperty(object, QStringLiteral("Name"));
}

quint32 AccessibleTree::role(const AccessibleRef& object) {
    const QDBusReply<quint32> reply =
        QDBusConnection(m_connectionName)
            .call(QDBusMessage::createMethodCall(object.service, object.path, kAccessible,
                                                 QStringLiteral("GetRole")));
    return reply.isValid() ? reply.value() : 0;
}

QString AccessibleTree::description(const AccessibleRef& object) {
    return textProperty(object, QStringLiteral("Description"));
}

bool AccessibleTree::isShowing(const AccessibleRef& object) {
    const QList<quint32> words = states(object);
    return hasState(words, kStateShowing) && hasState(words, kStateVisible);
}

bool AccessibleTree::isEnabled(const AccessibleRef& object) {
    return hasState(states(object), kStateEnabled);
}

std::optional<AccessibleRef> AccessibleTree::find(const QString& wanted, bool prefix,
                                                  const AccessibleRef& from) {
    return findIf(
        [&](const QString& text) { return prefix ? text.startsWith(wanted) : text == wanted; },
        from);
}

std::optional<AccessibleRef>
AccessibleTree::findIf(const std::function<bool(const QString&)>& matches,
                       const AccessibleRef& from) {
    QQueue<AccessibleRef> queue;
    queue.enqueue(from.isNull() ? m_application : from);
    int walked = 0;
    while (!queue.isEmpty() && walked++ < kMaxObjects) {
        const AccessibleRef object = queue.dequeue();
        if (!isShowing(object) && object.path != kRootPath) {
            continue;
        }
        if (matches(name(object))) {
            return object;
        }
        for (const AccessibleRef& child : children(object)) {
            queue.enqueue(child);
        }
    }
    return std::nullopt;
}

QList<AccessibleRef> AccessibleTree::findAll(const QString& wanted) {
    QList<AccessibleRef> found;
    QQueue<AccessibleRef> queue;
    queue.enqueue(m_application);
    int walked = 0;
    while (!queue.isEmpty() && walked++ < kMaxObjects) {
        const AccessibleRef object = queue.dequeue();
        if (!isShowing(object) && object.path != kRootPath) {
            continue;
        }
        if (name(object) == wanted) {
            found << object;
        }
        for (const AccessibleRef& child : children(object)) {
            queue.enqueue(child);
        }
    }
    return found;
}

QString AccessibleTree::dump() {
    QString out;
    QList<std::pair<AccessibleRef, int>> stack{{m_application, 0}};
    int walked = 0;
    while (!stack.isEmpty() && walked++ < kMaxObjects) {
        const auto [object, depth] = stack.takeLast();
        if (!isShowing(object) && object.path != kRootPath) {
            continue;
        }
        out += QString(depth * 2, QLatin1Char(' ')) + QLatin1Char('"') + name(object) +
               QLatin1Char('"') + QLatin1Char('\n');
        const QList<AccessibleRef> kids = children(object);
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            stack.append({*it, depth + 1});
        }
    }
    return out;
}

QRect AccessibleTree::extents(const AccessibleRef& object) {
    QDBusMessage call = QDBusMessage::createMethodCall(object.service, object.path,
                                                       QStringLiteral("org.a11y.atspi.Component"),
                                                       QStringLiteral("GetExtents"));
    call << kScreenCoordinates;
    const QDBusMessage reply = QDBusConnection(m_connectionName).call(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    const QDBusArgument box = reply.arguments().at(0).value<QDBusArgument>();
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    box.beginStructure();
    box >> x >> y >> width >> height;
    box.endStructure();
    return {x, y, width, height};
}

bool AccessibleTree::doAction(const AccessibleRef& object, const QString& action) {
    const QString iface = QStringLiteral("org.a11y.atspi.Action");
    QDBusConnection bus(m_connectionName);
    const QDBusMessage list = bus.call(QDBusMessage::createMethodCall(
        object.service, object.path, iface, QStringLiteral("GetActions")));
    if (list.type() != QDBusMessage::ReplyMessage || list.arguments().isEmpty()) {
        m_error = QStringLiteral("no actions: ") + list.errorMessage();
        return false;
    }
    const QDBusArgument array = list.arguments().at(0).value<QDBusArgument>();
    int index = -1;
    int at = 0;
    QStringList offered;
    array.beginArray();
    while (!array.atEnd()) {
        QString actionName;
        QString actionDescription;
        QString keyBinding;
        array.beginStructure();
        array >> actionName >> actionDescription >> keyBinding;
        array.endStructure();
        offered << actionName;
        if (actionName == action && index < 0) {
            index = at;
        }
        ++at;
    }
    array.endArray();
    if (index < 0) {
        m_error = QStringLiteral("no action %1 among %2").arg(action, offered.join(u','));
        return false;
    }
    QDBusMessage run = QDBusMessage::createMethodCall(object.service, object.path, iface,
                                                      QStringLiteral("DoAction"));
    run << index;
    const QDBusReply<bool> done = bus.call(run);
    if (!done.isValid() || !done.value()) {
        m_error = QStringLiteral("action %1 failed: ").arg(action) + done.error().message();
        return false;
    }
    return true;
}

bool AccessibleTree::setText(const AccessibleRef& object, const QString& text) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        object.service, object.path, QStringLiteral("org.a11y.atspi.EditableText"),
        QStringLiteral("SetTextContents"));
    call << text;
    const QDBusReply<bool> done = QDBusConnection(m_connectionName).call(call);
    if (!done.isValid() || !done.value()) {
        m_error = QStringLiteral("cannot enter text: ") + done.error().message();
        return false;
    }
    return true;
}

} // namespace lumetra::e2e
