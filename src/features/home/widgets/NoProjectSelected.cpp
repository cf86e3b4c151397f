#include "NoProjectSelected.h"

namespace lumetra {

NoProjectSelected::NoProjectSelected(QWidget* parent)
    : CenteredNotice(VectorIcon::Kind::folderOpen, QStringLiteral("Select a project to see tasks"),
                     parent) {
    setObjectName(QStringLiteral("noProjectSelected"));
}

} // namespace lumetra
