#pragma once

#include <QPointer>
#include <QWidget>

namespace lumetra {

// One open dialog: a dimmed backdrop over the whole navigator with the dialog centred on it.
// It takes every click and key meant for the screen beneath, and keeps Tab inside the dialog.
class DialogLayer final : public QWidget {
    Q_OBJECT

public:
    DialogLayer(QWidget* dialog, bool dismissible, QWidget* parent);
    Q_DISABLE_COPY_MOVE(DialogLayer)
    ~DialogLayer() override;

    QWidget* dialog() const { return m_dialog; }
    bool isDismissible() const { return m_dismissible; }
    // Where the focus goes back when this dialog closes.
    QWidget* focusBefore() const { return m_focusBefore; }

    // Places the dialog in the middle, at its preferred size as far as the layer allows.
    void placeDialog();
    // Gives the focus to the dialog's first control, or to the layer when it has none.
    void focusDialog();

Q_SIGNALS:
    // A click on the backdrop or Escape, on a dismissible dialog.
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QList<QWidget*> focusableControls() const;

    QWidget* m_dialog;
    bool m_dismissible;
    QPointer<QWidget> m_focusBefore;
};

} // namespace lumetra
