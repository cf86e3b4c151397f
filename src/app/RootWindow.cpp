#include "RootWindow.h"

#include "AppIdentity.h"
#include "RootNavigator.h"
#include "WindowResizeHandle.h"

#include <QCursor>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace lumetra {

RootWindow::RootWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_navigator(new RootNavigator(this)) {
    setObjectName(QStringLiteral("rootWindow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_navigator);
    for (const Qt::Edges edges :
         {Qt::Edges(Qt::LeftEdge), Qt::Edges(Qt::RightEdge), Qt::Edges(Qt::TopEdge),
          Qt::Edges(Qt::BottomEdge), Qt::TopEdge | Qt::LeftEdge, Qt::TopEdge | Qt::RightEdge,
          Qt::BottomEdge | Qt::LeftEdge, Qt::BottomEdge | Qt::RightEdge}) {
        m_resizeHandles << new WindowResizeHandle(edges, this);
    }
}

void RootWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (WindowResizeHandle* handle : std::as_const(m_resizeHandles)) {
        handle->place(event->size());
    }
}

void RootWindow::applyWindowOptions() {
    setWindowFlag(Qt::FramelessWindowHint, true);
    // Leaves full screen, unmaximises and restores: the agent always opens at its own size.
    setWindowState(windowState() &
                   ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
    resize(kSize);
    centreOnCursorScreen();
    setMinimumSize(kMinimumSize);
    // A plain top-level window has a taskbar button; tool and splash windows would not.
    setWindowFlag(Qt::Tool, false);
    setWindowFlag(Qt::SplashScreen, false);
    setWindowTitle(AppIdentity::displayName());
}

void RootWindow::showWhenReady() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            showRestored();
            centreOnCursorScreen();
            raise();
            activateWindow();
        },
        Qt::QueuedConnection);
}

void RootWindow::bringToFront() {
    showRestored();
    raise();
    activateWindow();
}

void RootWindow::showRestored() {
    if (isMinimized()) {
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    }
    show();
}

void RootWindow::centreOnCursorScreen() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!screen) {
        return;
    }
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

} // namespace lumetra
