#pragma once

#include "UpdateDialogFrame.h"

namespace lumetra {

// Asks whether to install the downloaded update now. Where the system's package manager
// updates this installation, it says so instead and offers only "Later".
class InstallDialog final : public UpdateDialogFrame {
    Q_OBJECT

public:
    InstallDialog(std::function<void()> later, std::function<void()> install,
                  const QString& installationNote = {}, QWidget* parent = nullptr);
};

} // namespace lumetra
