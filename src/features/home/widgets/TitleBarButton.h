#pragma once

#include "IconButton.h"

namespace lumetra {

// A 28 × 28 title-bar button; the hover colour fills it while the pointer is over it.
class TitleBarButton final : public IconButton {
    Q_OBJECT

public:
    TitleBarButton(VectorIcon::Kind icon, const QString& label, const QColor& hoverColor,
                   QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(TitleBarButton)
};

} // namespace lumetra
