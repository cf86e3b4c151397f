#pragma once

#include "data/models/TaskModel.h"

#include <QWidget>
#include <functional>

namespace lumetra {

class ActionButton;
class AutoStartSwitch;
class PulsingDot;

// One task in the list: its id, title, booked time, start or stop, and the auto-start mark.
// Rows are recycled while scrolling, so a row is told which task it shows.
class TaskRow final : public QWidget {
    Q_OBJECT

public:
    struct Data {
        TaskModel task = {};
        bool isActive = false;
        bool isAutoStart = false;
        bool isBusy = false;
        bool operator==(const Data&) const = default;
    };
    struct Callbacks {
        std::function<void(const TaskModel&)> onStart = {};
        std::function<void()> onStop = {};
        std::function<void(const TaskModel&)> onToggleAutoStart = {};
    };

    explicit TaskRow(Callbacks callbacks, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(TaskRow)

    void setData(const Data& data);
    const Data& data() const { return m_data; }
    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }

    // Ids longer than 6 characters show "…" and their last 4.
    static QString shortTaskId(const QString& taskId);

    ActionButton* actionButton() const { return m_action; }
    AutoStartSwitch* autoStartSwitch() const { return m_switch; }
    PulsingDot* dot() const { return m_dot; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    Callbacks m_callbacks;
    Data m_data;
    int m_index = -1;
    bool m_hasData = false;
    ActionButton* m_action;
    AutoStartSwitch* m_switch;
    PulsingDot* m_dot;
};

} // namespace lumetra
