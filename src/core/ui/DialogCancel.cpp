#include "DialogCancel.h"

#include <QAbstractButton>

namespace lumetra::DialogCancel {

namespace {
constexpr auto kProperty = "lumetraDialogCancel";
} // namespace

void mark(QAbstractButton* button) {
    button->setProperty(kProperty, true);
}

QAbstractButton* find(const QWidget* dialog) {
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        if (button->property(kProperty).toBool() && button->isEnabled() &&
            button->isVisibleTo(dialog)) {
            return button;
        }
    }
    return nullptr;
}

} // namespace lumetra::DialogCancel
