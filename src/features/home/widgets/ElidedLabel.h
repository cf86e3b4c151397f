#pragma once

#include <QLabel>

namespace lumetra {

// A one-line label that cuts its text with an ellipsis when it does not fit; screen readers
// still get the whole text.
class ElidedLabel final : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ElidedLabel)

    // Only repaints when something changed, so a rebuild with the same state costs nothing.
    void setTextIfChanged(const QString& text);
    void setTextColor(const QColor& color);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

} // namespace lumetra
