#pragma once

#include <QWidget>

namespace lumetra {

// The task list's column titles; the lightning bolt explains the auto-start column.
class TaskListHeader final : public QWidget {
    Q_OBJECT

public:
    static constexpr auto kBoltTip = "Auto start on login";

    explicit TaskListHeader(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(TaskListHeader)

    QRect boltArea() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

} // namespace lumetra
