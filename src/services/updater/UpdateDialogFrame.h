#pragma once

#include <QFrame>
#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace lumetra {

// The card every update dialog sits on: dark, rounded, 420 wide and only as tall as its
// column of content. Also makes the shared buttons and texts.
class UpdateDialogFrame : public QFrame {
    Q_OBJECT

public:
    static constexpr int kWidth = 420;
    static constexpr int kRadius = 16;

    explicit UpdateDialogFrame(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

    QVBoxLayout* column() const { return m_column; }

    // The filled accent button.
    QPushButton* dialogButton(const QString& text, const QString& name,
                              std::function<void()> action);
    // The flat "Later" button in the secondary text colour.
    QPushButton* laterButton(std::function<void()> action);
    QLabel* title(const QString& text);
    QLabel* message(const QString& text, bool secondary);
    // A right-aligned row of buttons at the bottom of the column.
    void addButtonRow(const QList<QPushButton*>& buttons);

private:
    QVBoxLayout* m_column;
};

} // namespace lumetra
