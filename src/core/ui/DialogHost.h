#pragma once

class QWidget;

namespace lumetra {

// Where screens and background services open their modal dialogs without knowing the window:
// the root navigator implements it, tests use a recording host. Dialogs are drawn over the
// current screen; a dismissible one closes on a click on its backdrop, any other refuses the
// backdrop and Escape.
class DialogHost {
public:
    virtual ~DialogHost() = default;

    // Shows the dialog on top of any already open and takes ownership of it; it is deleted
    // when it leaves the stack.
    virtual void pushDialog(QWidget* dialog, bool dismissible) = 0;
    // Closes the topmost dialog; nothing happens when none is open.
    virtual void closeTopDialog() = 0;
    // The widget that dialogs and message boxes should be parented to; null while the root
    // navigator does not exist.
    virtual QWidget* currentContext() const = 0;
};

} // namespace lumetra
