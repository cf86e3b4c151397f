#pragma once

#include "UpdateDialogFrame.h"

namespace lumetra {

// Shown while the installer starts; nothing closes it, the process ends under it.
class InstallingDialog final : public UpdateDialogFrame {
    Q_OBJECT

public:
    explicit InstallingDialog(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace lumetra
