#include "TitleBarButton.h"

#include "HomePalette.h"

namespace lumetra {

TitleBarButton::TitleBarButton(VectorIcon::Kind icon, const QString& label,
                               const QColor& hoverColor, QWidget* parent)
    : IconButton(icon, label, hoverColor, home::palette::kTitleButtonSize, parent) {}

} // namespace lumetra
