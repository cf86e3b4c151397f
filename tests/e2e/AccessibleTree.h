#pragma once

#include <QDBusConnection>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace lumetra::e2e {

// One object of an application's accessibility tree on the AT-SPI bus.
struct AccessibleRef {
    QString service;
    QString path;
    bool isNull() const { return service.isEmpty(); }
    bool operator==(const AccessibleRef&) const = default;
};

// What a screen reader sees of one running program, over the desktop's accessibility bus
// (AT-SPI): its objects by name, their states, and the actions and text entry it offers.
class AccessibleTree final {
public:
    AccessibleTree() = default;
    ~AccessibleTree();
    Q_DISABLE_COPY_MOVE(AccessibleTree)

    // Asks the session bus for the accessibility bus (starting it where needed) and connects;
    // false with errorText() when there is none.
    bool connect();
    // Finds the program with this process id among the bus's clients.
    bool attach(qint64 processId);
    bool isAttached() const { return !m_application.isNull(); }

    // The first object, breadth first among the shown ones, whose name is name (or starts with
    // it when prefix is true), under from (the whole program when null).
    std::optional<AccessibleRef> find(const QString& name, bool prefix = false,
                                      const AccessibleRef& from = {});
    // The same for the first name that matches.
    std::optional<AccessibleRef> findIf(const std::function<bool(const QString&)>& matches,
                                        const AccessibleRef& from = {});
    // Every shown object of that name, breadth first.
    QList<AccessibleRef> findAll(const QString& name);
    // Every shown object's name, indented by depth: what a failing test prints.
    QString dump();

    // AT-SPI role numbers that take typed text: text, password text, entry.
    static bool isTextEntryRole(quint32 role) { return role == 61 || role == 40 || role == 79; }

    QString name(const AccessibleRef& object);
    quint32 role(const AccessibleRef& object);
    QString description(const AccessibleRef& object);
    bool isShowing(const AccessibleRef& object);
    bool isEnabled(const AccessibleRef& object);
    // Screen coordinates.
    QRect extents(const AccessibleRef& object);
    // Runs the named action ("Press", "Toggle", ...) as assistive technology would.
    bool doAction(const AccessibleRef& object, const QString& action);
    bool setText(const AccessibleRef& object, const QString& text);
    QString errorText() const { return m_error; }

private:
    QList<AccessibleRef> children(const AccessibleRef& object);
    QList<quint32> states(const AccessibleRef& object);
    QString textProperty(const AccessibleRef& object, const QString& property);

    QString m_connectionName;
    AccessibleRef m_application;
    QString m_error;
};

} // namespace lumetra::e2e
