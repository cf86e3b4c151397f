#pragma once

#include "HomeButton.h"

namespace lumetra {

// Marks a task to start by itself when the agent starts; amber while on. It shows the
// controller's choice only: a tap asks the controller and the next state sets it.
class AutoStartSwitch final : public HomeButton {
    Q_OBJECT

public:
    explicit AutoStartSwitch(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(AutoStartSwitch)

    void setOn(bool on);
    bool isOn() const { return isChecked(); }

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent* event) override;
};

} // namespace lumetra
