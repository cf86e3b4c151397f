#pragma once

#include "UpdateDialogFrame.h"
#include "UpdateDialogIcon.h"

namespace lumetra {

// An outcome: up to date, or what failed. "OK" closes it.
class InfoDialog final : public UpdateDialogFrame {
    Q_OBJECT

public:
    InfoDialog(UpdateDialogIcon::Symbol icon, const QColor& color, const QString& titleText,
               const QString& messageText, std::function<void()> close, QWidget* parent = nullptr);
};

} // namespace lumetra
