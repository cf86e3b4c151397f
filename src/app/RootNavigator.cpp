#include "RootNavigator.h"

#include "DialogLayer.h"
#include "core/ui/NavigatorKey.h"

namespace lumetra {

RootNavigator::RootNavigator(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("rootNavigator"));
}

RootNavigator::~RootNavigator() {
    navigatorKey().detach(this);
}

void RootNavigator::replaceWith(QWidget* screen) {
    QPointer<QWidget> old = m_screen;
    m_screen = screen;
    screen->setParent(this);
    screen->setGeometry(rect());
    screen->show();
    // Open dialogs stay above whatever screen comes.
    for (const QPointer<DialogLayer>& layer : std::as_const(m_layers)) {
        if (layer) {
            layer->raise();
        }
    }
    if (m_layers.isEmpty() && screen->focusWidget() == nullptr) {
        screen->setFocus(Qt::OtherFocusReason);
    }
    if (old && old != screen) {
        old->hide();
        // Later, because the old screen may be the one asking to be replaced.
        old->deleteLater();
    }
    Q_EMIT screenChanged(screen);
}

void RootNavigator::pushDialog(QWidget* dialog, bool dismissible) {
    auto* layer = new DialogLayer(dialog, dismissible, this);
    layer->setGeometry(rect());
    layer->show();
    layer->raise();
    layer->placeDialog();
    connect(layer, &DialogLayer::dismissRequested, this, [this, layer = QPointer(layer)] {
        // Only the topmost dialog can be clicked or receive keys, but a queued request may
        // arrive after another was pushed.
        if (layer && !m_layers.isEmpty() && m_layers.last() == layer) {
            closeTopDialog();
        }
    });
    m_layers.append(layer);
    layer->focusDialog();
}

void RootNavigator::closeTopDialog() {
    // Layers whose dialog went away on its own are skipped.
    DialogLayer* layer = nullptr;
    while (layer == nullptr && !m_layers.isEmpty()) {
        layer = m_layers.takeLast().data();
    }
    if (layer == nullptr) {
        return;
    }
    QPointer<QWidget> focusBefore = layer->focusBefore();
    layer->hide();
    // Later, because the dialog's own button may be closing it.
    layer->deleteLater();
    DialogLayer* below = m_layers.isEmpty() ? nullptr : m_layers.last().data();
    if (below != nullptr) {
        below->focusDialog();
    } else if (QWidget* before = focusBefore.data()) {
        before->setFocus(Qt::OtherFocusReason);
    } else if (QWidget* screen = m_screen.data()) {
        screen->setFocus(Qt::OtherFocusReason);
    }
}

QWidget* RootNavigator::currentContext() const {
    return window();
}

QWidget* RootNavigator::topDialog() const {
    for (auto it = m_layers.crbegin(); it != m_layers.crend(); ++it) {
        if (const DialogLayer* layer = it->data()) {
            return layer->dialog();
        }
    }
    return nullptr;
}

void RootNavigator::resizeEvent(QResizeEvent*) {
    if (m_screen) {
        m_screen->setGeometry(rect());
    }
    for (const QPointer<DialogLayer>& layer : std::as_const(m_layers)) {
        if (layer) {
            layer->setGeometry(rect());
        }
    }
}

} // namespace lumetra
