#pragma once

#include "features/home/HomeActions.h"
#include "features/home/HomeState.h"

#include <QComboBox>

namespace lumetra {

// Picks the project whose tasks are listed; locked while tracking.
class ProjectDropdown final : public QComboBox {
    Q_OBJECT

public:
    explicit ProjectDropdown(HomeActions actions, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ProjectDropdown)

    void setState(const HomeState& state);
    // What the box shows with nothing selected.
    static QString hintFor(const HomeState& state);
    // Whether the entry at index carries the graduation-cap icon of an exam.
    bool isExamEntry(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HomeActions m_actions;
    QList<ProjectModel> m_projects;
    QStringList m_shownKeys;
};

} // namespace lumetra
