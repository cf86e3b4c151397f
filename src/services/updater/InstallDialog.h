#pragma once

#include "UpdateDialogFrame.h"

namespace lumetra {

// Asks whether to install the downloaded and verified update now.
class InstallDialog final : public UpdateDialogFrame {
    Q_OBJECT

public:
    InstallDialog(std::function<void()> later, std::function<void()> install,
                  QWidget* parent = nullptr);
};

} // namespace lumetra
