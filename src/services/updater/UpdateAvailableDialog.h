#pragma once

#include "UpdateDialogFrame.h"

namespace lumetra {

// The offer: the new version, its notes in a box that scrolls when they are long, "Later" and
// "Update Now". Where this installation is updated by the system's package manager, a note
// says so and only "OK" (the later action) closes it: there is nothing to download.
class UpdateAvailableDialog final : public UpdateDialogFrame {
    Q_OBJECT

public:
    static constexpr int kNotesMaxHeight = 200;

    UpdateAvailableDialog(const QString& version, const QString& notes, std::function<void()> later,
                          std::function<void()> update, const QString& installationNote = {},
                          QWidget* parent = nullptr);
};

} // namespace lumetra
