#pragma once

#include <QWidget>

class QLabel;

namespace lumetra {

// A lasting remark about this desktop, such as idle detection being unavailable.
class NoticeBanner final : public QWidget {
    Q_OBJECT

public:
    explicit NoticeBanner(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(NoticeBanner)

    void setText(const QString& text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_label;
};

} // namespace lumetra
