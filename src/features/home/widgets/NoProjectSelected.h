#pragma once

#include "CenteredNotice.h"

namespace lumetra {

// What the task area shows before a project is chosen.
class NoProjectSelected final : public CenteredNotice {
    Q_OBJECT

public:
    explicit NoProjectSelected(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(NoProjectSelected)
};

} // namespace lumetra
