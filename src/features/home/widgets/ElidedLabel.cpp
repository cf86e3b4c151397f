#include "ElidedLabel.h"

#include "HomePalette.h"

#include <QPainter>

namespace lumetra {

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent)
    , m_color(home::palette::color(home::palette::kTextPrimary)) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::setTextIfChanged(const QString& value) {
    if (text() != value) {
        setText(value);
    }
}

void ElidedLabel::setTextColor(const QColor& c) {
    if (m_color != c) {
        m_color = c;
        update();
    }
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, fontMetrics().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(m_color);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    p.drawText(area, static_cast<int>(alignment()) | Qt::TextSingleLine, shown);
}

} // namespace lumetra
