#include "WidgetDialogHost.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

namespace lumetra::test {

WidgetDialogHost::WidgetDialogHost()
    : m_window(std::make_unique<QWidget>()) {
    m_window->resize(1024, 670);
    m_window->show();
}

WidgetDialogHost::~WidgetDialogHost() {
    for (const Entry& entry : std::as_const(m_stack)) {
        delete entry.dialog.data();
    }
}

void WidgetDialogHost::pushDialog(QWidget* dialog, bool dismissible) {
    dialog->setParent(m_window.get());
    dialog->adjustSize();
    dialog->move((m_window->width() - dialog->width()) / 2,
                 (m_window->height() - dialog->height()) / 2);
    dialog->show();
    dialog->raise();
    m_stack.append({dialog, dismissible});
    Shown shown;
    shown.kind = dialog->property("dialogKind").toString();
    shown.dismissible = dismissible;
    if (auto* title = dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))) {
        shown.title = title->text();
    }
    if (auto* message = dialog->findChild<QLabel*>(QStringLiteral("dialogMessage"))) {
        shown.message = message->text();
    }
    m_history.append(shown);
}

void WidgetDialogHost::closeTopDialog() {
    if (m_stack.isEmpty()) {
        return;
    }
    const Entry entry = m_stack.takeLast();
    if (entry.dialog) {
        entry.dialog->hide();
        // Later: the dialog may be inside one of its own button's signals.
        entry.dialog->deleteLater();
    }
}

QWidget* WidgetDialogHost::top() const {
    return m_stack.isEmpty() ? nullptr : m_stack.last().dialog.data();
}

QString WidgetDialogHost::topKind() const {
    QWidget* dialog = top();
    return dialog ? dialog->property("dialogKind").toString() : QString();
}

QStringList WidgetDialogHost::historyKinds() const {
    QStringList kinds;
    for (const Shown& shown : m_history) {
        kinds << shown.kind;
    }
    return kinds;
}

void WidgetDialogHost::clickBackdrop() {
    if (!m_stack.isEmpty() && m_stack.last().dismissible) {
        closeTopDialog();
    }
}

void WidgetDialogHost::pressEscape() {
    QWidget* dialog = top();
    if (!dialog) {
        return;
    }
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog, &press);
    if (!press.isAccepted() && m_stack.last().dismissible) {
        closeTopDialog();
    }
}

bool WidgetDialogHost::click(const QString& buttonName) {
    QWidget* dialog = top();
    if (!dialog) {
        return false;
    }
    auto* button = dialog->findChild<QPushButton*>(buttonName);
    if (!button || !button->isVisible()) {
        return false;
    }
    button->click();
    return true;
}

} // namespace lumetra::test
