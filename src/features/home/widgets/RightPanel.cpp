#include "RightPanel.h"

#include "HomePalette.h"
#include "NoProjectSelected.h"
#include "ProjectDropdown.h"
#include "RefreshProjectsButton.h"
#include "TaskListWidget.h"
#include "core/ui/Spinner.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace lumetra {

using namespace home::palette;

namespace {
constexpr int kMargin = 16;
} // namespace

RightPanel::RightPanel(const HomeActions& actions, QWidget* parent)
    : QWidget(parent)
    , m_dropdown(new ProjectDropdown(actions, this))
    , m_refresh(new RefreshProjectsButton(actions, this))
    , m_card(new QWidget(this))
    , m_stack(new QStackedLayout(m_card))
    , m_loading(new QWidget(m_card))
    , m_spinner(new Spinner(color(kAccent), 28, m_loading))
    , m_noProject(new NoProjectSelected(m_card))
    , m_tasks(new TaskListWidget({
                                     .onStart =
                                         [actions](const TaskModel& task) {
                                             if (actions.startTask) {
                                                 actions.startTask(task);
                                             }
                                         },
                                     .onStop =
                                         [actions] {
                                             if (actions.stopSession) {
                                                 actions.stopSession();
                                             }
                                         },
                                     .onToggleAutoStart =
                                         [actions](const TaskModel& task) {
                                             if (actions.toggleAutoStart) {
                                                 actions.toggleAutoStart(task);
                                             }
                                         },
                                 },
                                 m_card)) {
    setObjectName(QStringLiteral("rightPanel"));
    m_card->setObjectName(QStringLiteral("taskCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(12);
    auto* pickerRow = new QHBoxLayout();
    pickerRow->setSpacing(8);
    pickerRow->addWidget(m_dropdown, 1);
    pickerRow->addWidget(m_refresh);
    column->addLayout(pickerRow);
    column->addWidget(m_card, 1);
    // A stacked layout ignores its own margins; the card's keep its pages off the frame.
    m_card->setContentsMargins(12, 12, 12, 12);
    m_loading->setObjectName(QStringLiteral("loadingProjects"));
    auto* centre = new QVBoxLayout(m_loading);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_noProject);
    m_stack->addWidget(m_tasks);
    setState(HomeState{});
}

void RightPanel::setState(const HomeState& state) {
    m_dropdown->setState(state);
    m_refresh->setState(state);
    QWidget* content = m_tasks;
    if (state.isLoadingProjects) {
        content = m_loading;
    } else if (!state.selectedProject) {
        content = m_noProject;
    }
    if (content == m_tasks) {
        m_tasks->setInput({.tasks = state.tasks,
                           .activeTask = state.activeTask,
                           .trackingStatus = state.trackingStatus,
                           .autoStartTaskId = state.autoStartTaskId});
    }
    if (m_stack->currentWidget() != content) {
        m_stack->setCurrentWidget(content);
    }
}

QWidget* RightPanel::shownContent() const {
    QWidget* page = m_stack->currentWidget();
    return page == m_loading ? m_spinner : page;
}

void RightPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color(kBorder), 1));
    p.setBrush(color(kSurface));
    p.drawRoundedRect(QRectF(m_card->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius,
                      kCardRadius);
}

} // namespace lumetra
