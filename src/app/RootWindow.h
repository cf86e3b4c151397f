#pragma once

#include <QList>
#include <QWidget>

namespace lumetra {

class RootNavigator;
class WindowResizeHandle;

// The agent's one top-level window. It draws its own title bar, so the native one is hidden.
class RootWindow final : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize kSize{1024, 670};
    static constexpr QSize kMinimumSize{800, 580};

    explicit RootWindow(QWidget* parent = nullptr);

    // The screens live here; navigation replaces the current one.
    RootNavigator* navigator() const { return m_navigator; }

    // Start-up's window options, in their fixed order.
    void applyWindowOptions();
    // Start-up's showing sequence, run from the event loop without holding start-up up.
    void showWhenReady();
    // Shows, raises and focuses the window, restoring it when minimised.
    void bringToFront();
    // Centres on the available area of the screen under the cursor (the primary one when
    // the cursor is on none).
    void centreOnCursorScreen();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showRestored();

    RootNavigator* m_navigator;
    // Without the native frame the window offers its own edges for resizing.
    QList<WindowResizeHandle*> m_resizeHandles;
};

} // namespace lumetra
