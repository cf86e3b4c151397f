#pragma once

#include <QColor>
#include <QWidget>

namespace lumetra {

// The round symbol at the top of an update dialog, drawn rather than loaded so the dialogs
// need no image files.
class UpdateDialogIcon final : public QWidget {
    Q_OBJECT

public:
    enum class Symbol { success, error, update, download, install, information };

    UpdateDialogIcon(Symbol symbol, QColor color, int size, QWidget* parent = nullptr);

    Symbol symbol() const { return m_symbol; }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Symbol m_symbol;
    QColor m_color;
};

} // namespace lumetra
