#pragma once

#include "core/ui/DialogHost.h"

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

namespace lumetra::test {

// A dialog host over a real window: dialogs are shown as children of it, stacked, and
// deleted when closed, as the root navigator does. It remembers every dialog it was given.
class WidgetDialogHost final : public DialogHost {
public:
    struct Shown {
        QString kind;  // the dialog's "dialogKind"
        QString title; // its "dialogTitle" text, or its message for a loading dialog
        QString message;
        bool dismissible = false;
    };

    WidgetDialogHost();
    ~WidgetDialogHost() override;

    void pushDialog(QWidget* dialog, bool dismissible) override;
    void closeTopDialog() override;
    QWidget* currentContext() const override { return m_window.get(); }

    QWidget* top() const;
    QString topKind() const;
    int openCount() const { return int(m_stack.size()); }
    const QList<Shown>& history() const { return m_history; }
    QStringList historyKinds() const;
    // A click on the backdrop: closes the top dialog only when it is dismissible.
    void clickBackdrop();
    // Escape on the top dialog: the dialog sees it first; a dismissible one then closes.
    void pressEscape();
    // Clicks the top dialog's button of that object name; false when there is none.
    bool click(const QString& buttonName);

private:
    struct Entry {
        QPointer<QWidget> dialog;
        bool dismissible;
    };
    std::unique_ptr<QWidget> m_window;
    QList<Entry> m_stack;
    QList<Shown> m_history;
};

} // namespace lumetra::test
