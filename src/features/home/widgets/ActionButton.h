#pragma once

#include "HomeButton.h"
#include "VectorIcon.h"

namespace lumetra {

// A task row's start or stop button: a 32 × 32 rounded square tinted in its colour, grey and
// inert when disabled.
class ActionButton final : public HomeButton {
    Q_OBJECT

public:
    explicit ActionButton(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ActionButton)

    void setLook(VectorIcon::Kind icon, const QColor& color);
    VectorIcon::Kind iconKind() const { return m_icon; }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VectorIcon::Kind m_icon = VectorIcon::Kind::play;
    QColor m_color;
};

} // namespace lumetra
