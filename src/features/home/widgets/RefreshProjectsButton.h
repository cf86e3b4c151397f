#pragma once

#include "HomeButton.h"
#include "features/home/HomeActions.h"
#include "features/home/HomeState.h"

class QVariantAnimation;

namespace lumetra {

class Spinner;

// Reloads the project list; shows a spinner while it loads and refuses while tracking.
class RefreshProjectsButton final : public HomeButton {
    Q_OBJECT

public:
    explicit RefreshProjectsButton(HomeActions actions, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(RefreshProjectsButton)

    void setState(const HomeState& state);
    bool showsSpinner() const;
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fadeTo(qreal target);

    HomeActions m_actions;
    Spinner* m_spinner;
    QVariantAnimation* m_fade;
    qreal m_hover = 0;
};

} // namespace lumetra
