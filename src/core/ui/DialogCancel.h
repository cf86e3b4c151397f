#pragma once

class QAbstractButton;
class QWidget;

namespace lumetra::DialogCancel {

// Marks the button that backs out of a dialog (its Cancel or Later): Escape presses it, so a
// dialog that no click beside it may close still gives way to the key people expect.
void mark(QAbstractButton* button);
// The marked button of a dialog that can be pressed now, or null.
QAbstractButton* find(const QWidget* dialog);

} // namespace lumetra::DialogCancel
