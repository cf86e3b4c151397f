#include "DialogLayer.h"

#include "core/ui/DialogCancel.h"
#include "features/common/ThemeTokens.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace lumetra {

namespace {

// Keeps a dialog off the window's edges when the window is small.
constexpr int kMargin = 24;

bool takesTabFocus(const QWidget* widget) {
    return widget->isVisibleTo(widget->window()) && widget->isEnabled() &&
           (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

} // namespace

DialogLayer::DialogLayer(QWidget* dialog, bool dismissible, QWidget* parent)
    : QWidget(parent)
    , m_dialog(dialog)
    , m_dismissible(dismissible)
    , m_focusBefore(QApplication::focusWidget()) {
    setObjectName(QStringLiteral("dialogLayer"));
    setAttribute(Qt::WA_NoMousePropagation);
    // Takes the focus itself only when the dialog has no control for it.
    setFocusPolicy(Qt::ClickFocus);
    m_dialog->setParent(this);
    // A dialog that draws its own rounded card says so with a translucent background; a square
    // fill behind it would show at its corners.
    if (!m_dialog->testAttribute(Qt::WA_TranslucentBackground)) {
        m_dialog->setAutoFillBackground(true);
    }
    m_dialog->show();
}

DialogLayer::~DialogLayer() = default;

void DialogLayer::placeDialog() {
    const QRect area = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    QSize size = m_dialog->sizeHint()
                     .expandedTo(m_dialog->minimumSizeHint())
                     .expandedTo(m_dialog->minimumSize())
                     .boundedTo(m_dialog->maximumSize());
    // Wrapped texts need more height at the dialog's real width than its size hint says.
    if (m_dialog->hasHeightForWidth()) {
        size.setHeight(qMax(size.height(), m_dialog->heightForWidth(size.width())));
    }
    size = size.boundedTo(area.size()).expandedTo(QSize(1, 1));
    QRect box(QPoint(0, 0), size);
    box.moveCenter(rect().center());
    m_dialog->setGeometry(box);
}

void DialogLayer::focusDialog() {
    const QList<QWidget*> controls = focusableControls();
    if (controls.isEmpty()) {
        setFocus(Qt::OtherFocusReason);
    } else {
        controls.first()->setFocus(Qt::TabFocusReason);
    }
}

QList<QWidget*> DialogLayer::focusableControls() const {
    // The window's focus chain, restricted to the dialog: Tab order as the dialog set it.
    QList<QWidget*> controls;
    QWidget* widget = m_dialog;
    do {
        if (m_dialog->isAncestorOf(widget) && takesTabFocus(widget)) {
            controls.append(widget);
        }
        widget = widget->nextInFocusChain();
    } while (widget != m_dialog && widget != nullptr);
    return controls;
}

void DialogLayer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(theme::kBackdrop));
}

void DialogLayer::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void DialogLayer::mouseReleaseEvent(QMouseEvent* event) {
    // A click counts where it ends, as for buttons; dialogs' own clicks never reach here.
    event->accept();
    if (event->button() == Qt::LeftButton && m_dismissible &&
        !m_dialog->geometry().contains(event->position().toPoint())) {
        Q_EMIT dismissRequested();
    }
}

void DialogLayer::keyPressEvent(QKeyEvent* event) {
    // Nothing a dialog leaves unhandled reaches the screen beneath it.
    event->accept();
    if (event->key() != Qt::Key_Escape) {
        return;
    }
    if (m_dismissible) {
        Q_EMIT dismissRequested();
    } else if (QAbstractButton* cancel = DialogCancel::find(m_dialog)) {
        // As its Cancel or Later button does: the dialog answers and closes itself.
        cancel->click();
    }
}

void DialogLayer::resizeEvent(QResizeEvent*) {
    placeDialog();
}

bool DialogLayer::focusNextPrevChild(bool next) {
    const QList<QWidget*> controls = focusableControls();
    if (controls.isEmpty()) {
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    const qsizetype at = controls.indexOf(QApplication::focusWidget());
    qsizetype to = 0;
    if (at < 0) {
        to = next ? 0 : controls.size() - 1;
    } else {
        to = (at + (next ? 1 : controls.size() - 1)) % controls.size();
    }
    controls.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace lumetra
