#include "TrayMenuClient.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringList>

namespace lumetra::e2e {

namespace {
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");
} // namespace

TrayMenuClient::TrayMenuClient(QDBusConnection bus, QString item)
    : m_bus(std::move(bus))
    , m_item(std::move(item)) {}

bool TrayMenuClient::click(const QString& label) {
    QDBusMessage getMenu = QDBusMessage::createMethodCall(
        m_item, QStringLiteral("/StatusNotifierItem"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    getMenu << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
    const QDBusMessage menuReply = m_bus.call(getMenu);
    if (menuReply.type() != QDBusMessage::ReplyMessage || menuReply.arguments().isEmpty()) {
        m_error = QStringLiteral("the item names no menu: ") + menuReply.errorMessage();
        return false;
    }
    const QString menuPath = qvariant_cast<QDBusVariant>(menuReply.arguments().at(0))
                                 .variant()
                                 .value<QDBusObjectPath>()
                                 .path();

    QDBusMessage getLayout = QDBusMessage::createMethodCall(m_item, menuPath, kMenuInterface,
                                                            QStringLiteral("GetLayout"));
    getLayout << 0 << -1 << QStringList();
    const QDBusMessage layoutReply = m_bus.call(getLayout);
    if (layoutReply.type() != QDBusMessage::ReplyMessage || layoutReply.arguments().size() < 2) {
        m_error = QStringLiteral("no menu layout: ") + layoutReply.errorMessage();
        return false;
    }
    // (ia{sv}av): the root, whose children are the entries.
    const QDBusArgument layout = layoutReply.arguments().at(1).value<QDBusArgument>();
    int rootId = 0;
    QVariantMap rootProperties;
    int wanted = -1;
    QStringList seen;
    layout.beginStructure();
    layout >> rootId >> rootProperties;
    layout.beginArray();
    while (!layout.atEnd()) {
        QDBusVariant child;
        layout >> child;
        const QDBusArgument entry = child.variant().value<QDBusArgument>();
        int id = 0;
        QVariantMap properties;
        entry.beginStructure();
        entry >> id >> properties;
        entry.beginArray();
        while (!entry.atEnd()) {
            QDBusVariant skipped;
            entry >> skipped;
        }
        entry.endArray();
        entry.endStructure();
        const QString entryLabel = properties.value(QStringLiteral("label")).toString();
        seen << entryLabel;
        if (entryLabel == label && wanted < 0) {
            wanted = id;
        }
    }
    layout.endArray();
    layout.endStructure();
    if (wanted < 0) {
        m_error = QStringLiteral("no entry \"%1\" among: %2").arg(label, seen.join(u'|'));
        return false;
    }

    QDBusMessage event =
        QDBusMessage::createMethodCall(m_item, menuPath, kMenuInterface, QStringLiteral("Event"));
    event << wanted << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0U;
    // No answer awaited: the agent starts closing and need not reply first.
    if (!m_bus.send(event)) {
        m_error = m_bus.lastError().message();
        return false;
    }
    return true;
}

} // namespace lumetra::e2e
