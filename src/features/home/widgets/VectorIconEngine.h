#pragma once

#include "VectorIcon.h"

#include <QIconEngine>

namespace lumetra {

// Lets Qt's item views draw a VectorIcon at whatever scale the screen has.
class VectorIconEngine final : public QIconEngine {
public:
    VectorIconEngine(VectorIcon::Kind kind, const QColor& color)
        : m_kind(kind)
        , m_color(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override;
    QIconEngine* clone() const override { return new VectorIconEngine(m_kind, m_color); }

private:
    VectorIcon::Kind m_kind;
    QColor m_color;
};

} // namespace lumetra
