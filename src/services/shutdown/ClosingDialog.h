#pragma once

#include <QWidget>

class QLabel;

namespace lumetra {

class ShutdownService;

// The card shown while the agent closes: what it is doing right now, and that it is saving.
// It cannot be dismissed; the window goes away with it.
class ClosingDialog final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 380;

    explicit ClosingDialog(ShutdownService& shutdown, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_status;
};

} // namespace lumetra
