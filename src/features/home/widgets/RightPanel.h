#pragma once

#include "features/home/HomeActions.h"
#include "features/home/HomeState.h"

#include <QWidget>

class QStackedLayout;

namespace lumetra {

class NoProjectSelected;
class ProjectDropdown;
class RefreshProjectsButton;
class Spinner;
class TaskListWidget;

// The home screen's right column: the project picker and the chosen project's tasks.
class RightPanel final : public QWidget {
    Q_OBJECT

public:
    explicit RightPanel(const HomeActions& actions, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(RightPanel)

    void setState(const HomeState& state);

    ProjectDropdown* dropdown() const { return m_dropdown; }
    RefreshProjectsButton* refreshButton() const { return m_refresh; }
    TaskListWidget* taskList() const { return m_tasks; }
    // Which of spinner, no-project notice and task list the card shows.
    QWidget* shownContent() const;
    Spinner* spinner() const { return m_spinner; }
    NoProjectSelected* noProject() const { return m_noProject; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProjectDropdown* m_dropdown;
    RefreshProjectsButton* m_refresh;
    QWidget* m_card;
    QStackedLayout* m_stack;
    QWidget* m_loading; // centres the spinner, which the stack would put in a corner
    Spinner* m_spinner;
    NoProjectSelected* m_noProject;
    TaskListWidget* m_tasks;
};

} // namespace lumetra
