#pragma once

#include "core/ui/DialogHost.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace lumetra {

class DialogLayer;

// The root window's content: one screen at a time, replaced without a way back, and a stack of
// modal dialogs drawn over it. The application root makes it the process-wide navigator;
// it lets go of that handle when destroyed.
class RootNavigator final : public QWidget, public DialogHost {
    Q_OBJECT

public:
    explicit RootNavigator(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(RootNavigator)
    ~RootNavigator() override;

    // Shows the screen in place of the current one, which is deleted: there is no history.
    // Takes ownership. Safe to call from the current screen's own handlers; it goes once they
    // have returned.
    void replaceWith(QWidget* screen);
    QWidget* currentScreen() const { return m_screen; }

    void pushDialog(QWidget* dialog, bool dismissible) override;
    void closeTopDialog() override;
    QWidget* currentContext() const override;

    qsizetype dialogCount() const { return m_layers.size(); }
    // The topmost dialog; null when none is open.
    QWidget* topDialog() const;

Q_SIGNALS:
    void screenChanged(QWidget* screen);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> m_screen;
    QList<QPointer<DialogLayer>> m_layers;
};

} // namespace lumetra
