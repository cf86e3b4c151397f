#pragma once

#include <QDBusConnection>
#include <QString>

namespace lumetra::e2e {

// Clicks an entry of a StatusNotifierItem's menu the way a tray host does: the item names its
// menu, com.canonical.dbusmenu lays it out, and a "clicked" event goes to the entry's id.
class TrayMenuClient final {
public:
    TrayMenuClient(QDBusConnection bus, QString item);

    bool click(const QString& label);
    QString errorText() const { return m_error; }

private:
    QDBusConnection m_bus;
    QString m_item;
    QString m_error;
};

} // namespace lumetra::e2e
