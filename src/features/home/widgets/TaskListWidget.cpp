#include "TaskListWidget.h"

#include "CenteredNotice.h"
#include "HomePalette.h"
#include "TaskListHeader.h"

#include <QApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace lumetra {

using namespace home::palette;

namespace {
constexpr int kRowGap = 6;
constexpr int kStride = kTaskRowHeight + kRowGap;
} // namespace

TaskListWidget::TaskListWidget(TaskRow::Callbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , m_callbacks(std::move(callbacks))
    , m_stack(new QStackedLayout(this))
    , m_empty(new CenteredNotice(VectorIcon::Kind::clipboard,
                                 QStringLiteral("No tasks for this project"), this))
    , m_listPage(new QWidget(this))
    , m_header(new TaskListHeader(m_listPage))
    , m_scroll(new QScrollArea(m_listPage))
    , m_canvas(new QWidget) {
    setObjectName(QStringLiteral("taskList"));
    m_empty->setObjectName(QStringLiteral("noTasks"));
    auto* column = new QVBoxLayout(m_listPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(m_header);
    column->addWidget(m_scroll, 1);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_canvas->setObjectName(QStringLiteral("taskRows"));
    m_canvas->setAutoFillBackground(false);
    m_scroll->setWidget(m_canvas);
    m_scroll->viewport()->installEventFilter(this);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_listPage);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TaskListWidget::layoutRows);
    // The scroll bar appears only for a long list; the header's columns move with the rows.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this](int minimum, int maximum) {
                const int inset =
                    maximum > minimum ? m_scroll->verticalScrollBar()->sizeHint().width() : 0;
                m_header->setContentsMargins(0, 0, inset, 0);
                m_header->update();
            });
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { onFocusChanged(now); });
}

TaskRow::Data TaskListWidget::rowData(int index) const {
    const TaskModel& task = m_input.tasks.at(index);
    const TrackingStatus status = m_input.trackingStatus;
    return {
        .task = task,
        .isActive = m_input.activeTask && m_input.activeTask->taskId == task.taskId &&
                    status == TrackingStatus::running,
        .isAutoStart = m_input.autoStartTaskId && *m_input.autoStartTaskId == task.taskId,
        .isBusy = status == TrackingStatus::running || status == TrackingStatus::onBreak,
    };
}

void TaskListWidget::setInput(const Input& input) {
    m_input = input;
    if (input.tasks.isEmpty()) {
        m_stack->setCurrentWidget(m_empty);
        for (TaskRow* row : m_rows) {
            row->hide();
            row->setIndex(-1);
        }
        return;
    }
    m_stack->setCurrentWidget(m_listPage);
    const int height = static_cast<int>(input.tasks.size()) * kStride - kRowGap;
    if (m_canvas->height() != height || m_canvas->width() != m_scroll->viewport()->width()) {
        m_canvas->resize(m_scroll->viewport()->width(), height);
    }
    layoutRows();
}

void TaskListWidget::layoutRows() {
    const int count = static_cast<int>(m_input.tasks.size());
    if (count == 0) {
        return;
    }
    const int top = m_scroll->verticalScrollBar()->value();
    const int viewHeight = qMax(m_scroll->viewport()->height(), kStride);
    const int first = qMax(0, top / kStride - 1);
    const int last = qMin(count - 1, (top + viewHeight) / kStride + 1);

    std::vector<TaskRow*> placed(static_cast<size_t>(last - first + 1), nullptr);
    std::vector<TaskRow*> spare;
    for (TaskRow* row : m_rows) {
        const int at = row->index();
        if (at >= first && at <= last && !placed[static_cast<size_t>(at - first)]) {
            placed[static_cast<size_t>(at - first)] = row;
        } else {
            spare.push_back(row);
        }
    }
    const int width = m_canvas->width();
    for (int i = first; i <= last; ++i) {
        TaskRow*& row = placed[static_cast<size_t>(i - first)];
        if (!row) {
            if (!spare.empty()) {
                row = spare.back();
                spare.pop_back();
            } else {
                row = new TaskRow(m_callbacks, m_canvas);
                m_rows.push_back(row);
            }
        }
        row->setIndex(i);
        const QRect geometry(0, i * kStride, width, kTaskRowHeight);
        if (row->geometry() != geometry) {
            row->setGeometry(geometry);
        }
        row->setData(rowData(i));
        if (row->isHidden()) {
            row->show();
        }
    }
    for (TaskRow* row : spare) {
        row->hide();
        row->setIndex(-1);
    }
}

bool TaskListWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        m_canvas->resize(m_scroll->viewport()->width(), m_canvas->height());
        layoutRows();
    }
    return QWidget::eventFilter(watched, event);
}

void TaskListWidget::onFocusChanged(QWidget* now) {
    if (!now || !m_canvas->isAncestorOf(now)) {
        return;
    }
    QWidget* row = now;
    while (row && row->parentWidget() != m_canvas) {
        row = row->parentWidget();
    }
    if (row) {
        m_scroll->ensureWidgetVisible(row, 0, 0);
    }
}

QList<TaskRow*> TaskListWidget::builtRows() const {
    QList<TaskRow*> rows;
    for (TaskRow* row : m_rows) {
        if (row->index() >= 0) {
            rows << row;
        }
    }
    std::sort(rows.begin(), rows.end(),
              [](TaskRow* a, TaskRow* b) { return a->index() < b->index(); });
    return rows;
}

TaskRow* TaskListWidget::rowFor(int index) const {
    for (TaskRow* row : m_rows) {
        if (row->index() == index) {
            return row;
        }
    }
    return nullptr;
}

bool TaskListWidget::showsEmptyNotice() const {
    return m_stack->currentWidget() == m_empty;
}

} // namespace lumetra
