#pragma once

#include "HomeButton.h"
#include "VectorIcon.h"

#include <optional>

namespace lumetra {

class SmallPulsingDot;

// One figure: icon, small label and the value; highlighted in its colour, with a pulsing dot
// while what it counts is happening.
class StatCard final : public HomeButton {
    Q_OBJECT

public:
    struct Content {
        QString label = {};
        QString value = {};
        VectorIcon::Kind icon = VectorIcon::Kind::calendar;
        QColor color = {};
        bool highlighted = false;
        std::optional<QColor> highlightColor = {};
        bool pulse = false;
        std::optional<QColor> pulseColor = {};
        std::optional<QString> tooltip = {};
        bool operator==(const Content&) const = default;
    };

    explicit StatCard(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(StatCard)

    void setContent(const Content& content);
    const Content& content() const { return m_content; }
    // A card that does nothing on tap stays out of the Tab order.
    void setTappable(bool tappable);
    SmallPulsingDot* dot() const { return m_dot; }
    QSize sizeHint() const override { return {110, 64}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Content m_content;
    SmallPulsingDot* m_dot;
};

} // namespace lumetra
