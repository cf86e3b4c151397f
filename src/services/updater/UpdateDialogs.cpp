#include "UpdateDialogs.h"

#include "InfoDialog.h"
#include "OneShotSignal.h"
#include "UpdatePalette.h"
#include "core/ui/DialogHost.h"

#include <algorithm>
#include <memory>
#include <qcoro/qcorosignal.h>

namespace lumetra {

bool UpdateDialogs::hasContext() const {
    return m_host && m_host->currentContext();
}

bool UpdateDialogs::anyOpen() const {
    return std::any_of(m_open.cbegin(), m_open.cend(),
                       [](const QPointer<QWidget>& dialog) { return !dialog.isNull(); });
}

QPointer<QWidget> UpdateDialogs::show(QWidget* dialog, bool dismissible) {
    if (!hasContext()) {
        delete dialog;
        return {};
    }
    QPointer<QWidget> shown(dialog);
    m_open.removeIf([](const QPointer<QWidget>& open) { return open.isNull(); });
    m_open.append(shown);
    m_host->pushDialog(dialog, dismissible);
    return shown;
}

void UpdateDialogs::close(const QPointer<QWidget>& dialog) {
    if (dialog && m_host) {
        m_host->closeTopDialog();
    }
}

void UpdateDialogs::closeTop() {
    if (m_host) {
        m_host->closeTopDialog();
    }
}

std::function<void()> UpdateDialogs::closer() const {
    // The host owns its dialogs and outlives them; the update service may not.
    return [host = m_host] {
        if (host) {
            host->closeTopDialog();
        }
    };
}

void UpdateDialogs::showError(const QString& message) {
    show(new InfoDialog(UpdateDialogIcon::Symbol::error, update_palette::error(),
                        QStringLiteral("Update Failed"), message, closer()),
         true);
}

void UpdateDialogs::showNoUpdate() {
    show(new InfoDialog(UpdateDialogIcon::Symbol::success, update_palette::success(),
                        QStringLiteral("You're up to date!"),
                        QStringLiteral("You are running the latest version of Lumetra Agent."),
                        closer()),
         true);
}

void UpdateDialogs::showInformation(const QString& title, const QString& message) {
    show(new InfoDialog(UpdateDialogIcon::Symbol::information, update_palette::information(), title,
                        message, closer()),
         true);
}

QCoro::Task<void> UpdateDialogs::untilClosed(QPointer<QWidget> dialog) {
    if (!dialog) {
        co_return;
    }
    // Waiting on the dialog's own destroyed() would resume inside its destructor, where a
    // guard on it already reads null: a separate signal carries the news to the event loop.
    auto closed = std::make_shared<OneShotSignal>();
    QObject::connect(dialog.data(), &QObject::destroyed, closed.get(),
                     [closed] { closed->fireLater(); });
    co_await qCoro(closed.get(), &OneShotSignal::fired);
}

} // namespace lumetra
