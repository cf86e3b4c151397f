#pragma once

#include "HomeButton.h"
#include "VectorIcon.h"

#include <optional>

namespace lumetra {

// A rounded button with an optional icon and a text: the "Clock Out" pill, the timer card's
// Stop buttons and the dialog buttons.
class PillButton final : public HomeButton {
    Q_OBJECT

public:
    struct Look {
        QColor ground = {};
        QColor frame = {};
        QColor content = {};
        std::optional<VectorIcon::Kind> icon = {};
        qreal radius = 8;
        int height = 32;
    };

    PillButton(const QString& text, const Look& look, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(PillButton)

    void setLook(const Look& look);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
};

} // namespace lumetra
