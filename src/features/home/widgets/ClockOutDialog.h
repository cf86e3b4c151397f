#pragma once

#include <QWidget>

namespace lumetra {

class PillButton;

// Asks before clocking out and signing out. It answers exactly once: a dialog closed without
// a choice (its host went away) counts as "no".
class ClockOutDialog final : public QWidget {
    Q_OBJECT

public:
    explicit ClockOutDialog(QWidget* parent = nullptr);
    ~ClockOutDialog() override;
    Q_DISABLE_COPY_MOVE(ClockOutDialog)

    PillButton* cancelButton() const { return m_cancel; }
    PillButton* confirmButton() const { return m_confirm; }
    QSize sizeHint() const override { return {400, 190}; }
    // True while the dialog is being destroyed: it is no longer its host's to close.
    bool isGoing() const { return m_going; }
    // Answers "no" for the employee when the question has become moot.
    void withdraw() { answer(false); }

Q_SIGNALS:
    void answered(bool yes);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void answer(bool yes);

    PillButton* m_cancel;
    PillButton* m_confirm;
    bool m_answered = false;
    bool m_going = false;
};

} // namespace lumetra
