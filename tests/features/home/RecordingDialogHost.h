#pragma once

#include "core/ui/DialogHost.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace lumetra::test {

// Shows pushed dialogs as children of a host widget and deletes them at once when closed, the
// harshest thing a real host could do.
class RecordingDialogHost final : public DialogHost {
public:
    explicit RecordingDialogHost(QWidget* host)
        : m_host(host) {}
    ~RecordingDialogHost() override { qDeleteAll(m_open); }

    void pushDialog(QWidget* dialog, bool dismissible) override {
        dismissibleFlags << dismissible;
        ++pushed;
        dialog->setParent(m_host);
        dialog->move(100, 100);
        dialog->show();
        dialog->raise();
        m_open << dialog;
    }
    void closeTopDialog() override {
        ++closed;
        if (!m_open.isEmpty()) {
            delete m_open.takeLast();
        }
    }
    QWidget* currentContext() const override { return m_host; }

    QWidget* top() const { return m_open.isEmpty() ? nullptr : m_open.last().data(); }
    int pushed = 0;
    int closed = 0;
    QList<bool> dismissibleFlags;

private:
    QPointer<QWidget> m_host;
    QList<QPointer<QWidget>> m_open;
};

} // namespace lumetra::test
