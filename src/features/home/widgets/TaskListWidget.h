#pragma once

#include "TaskRow.h"
#include "features/home/TrackingStatus.h"

#include <QList>
#include <QWidget>
#include <optional>
#include <vector>

class QScrollArea;
class QStackedLayout;

namespace lumetra {

class CenteredNotice;
class TaskListHeader;

// The selected project's tasks. Only the rows in view (and one either side, so Tab can move
// on to the next) exist; scrolling rebinds them to other tasks instead of building new ones.
class TaskListWidget final : public QWidget {
    Q_OBJECT

public:
    struct Input {
        QList<TaskModel> tasks = {};
        std::optional<TaskModel> activeTask = {};
        TrackingStatus trackingStatus = TrackingStatus::stopped;
        std::optional<QString> autoStartTaskId = {};
    };

    explicit TaskListWidget(TaskRow::Callbacks callbacks, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(TaskListWidget)

    void setInput(const Input& input);
    // What the row of the task at index shows.
    TaskRow::Data rowData(int index) const;

    // The built rows in task order.
    QList<TaskRow*> builtRows() const;
    TaskRow* rowFor(int index) const;
    bool showsEmptyNotice() const;
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutRows();
    void onFocusChanged(QWidget* now);

    TaskRow::Callbacks m_callbacks;
    Input m_input;
    QStackedLayout* m_stack;
    CenteredNotice* m_empty;
    QWidget* m_listPage;
    TaskListHeader* m_header;
    QScrollArea* m_scroll;
    QWidget* m_canvas;
    std::vector<TaskRow*> m_rows;
};

} // namespace lumetra
