#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

namespace lumetra {

class DialogHost;

// Where the update flow's dialogs open: the root navigator's dialog host. Every helper does
// nothing while there is no place to show dialogs, and the flow's steps go on.
class UpdateDialogs final {
public:
    explicit UpdateDialogs(DialogHost* host)
        : m_host(host) {}
    Q_DISABLE_COPY_MOVE(UpdateDialogs)

    void setHost(DialogHost* host) { m_host = host; }
    bool hasContext() const;
    // A dialog opened here is still open.
    bool anyOpen() const;

    // Opens the dialog without waiting for it (dismissible: a click outside closes it); takes
    // ownership of it even when there is nowhere to show it.
    QPointer<QWidget> show(QWidget* dialog, bool dismissible = false);
    // Closes the top dialog when the one given is still open.
    void close(const QPointer<QWidget>& dialog);
    void closeTop();
    // For a dialog's own button: closes the top dialog, whatever became of this object.
    std::function<void()> closer() const;
    void showError(const QString& message);
    void showNoUpdate();
    void showInformation(const QString& title, const QString& message);

    // Completes on the event loop after the dialog has gone.
    static QCoro::Task<void> untilClosed(QPointer<QWidget> dialog);

private:
    DialogHost* m_host;
    QList<QPointer<QWidget>> m_open;
};

} // namespace lumetra
