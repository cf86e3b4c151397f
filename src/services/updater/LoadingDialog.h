#pragma once

#include "UpdateDialogFrame.h"

namespace lumetra {

// A turning indicator above a line of text, while the updater waits for the server.
class LoadingDialog final : public UpdateDialogFrame {
    Q_OBJECT

public:
    explicit LoadingDialog(const QString& text, QWidget* parent = nullptr);
};

} // namespace lumetra
