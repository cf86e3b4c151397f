#include "ProjectDropdown.h"

#include "HomePalette.h"
#include "VectorIcon.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOptionComboBox>

namespace lumetra {

using namespace home::palette;

namespace {

constexpr int kExamRole = Qt::UserRole + 1;
constexpr int kArrowSide = 14;

// What decides whether the entries must be rebuilt.
QString keyOf(const ProjectModel& project) {
    return project.projectId + QLatin1Char('\x1f') + project.title + QLatin1Char('\x1f') +
           project.projectType;
}

bool isExam(const ProjectModel& project) {
    return project.projectType == QStringLiteral("EXAM");
}

} // namespace

ProjectDropdown::ProjectDropdown(HomeActions actions, QWidget* parent)
    : QComboBox(parent)
    , m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("projectDropdown"));
    setAccessibleName(QStringLiteral("Project"));
    setIconSize(QSize(16, 16));
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(40);
    view()->setTextElideMode(Qt::ElideRight);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < m_projects.size() && m_actions.selectProject) {
            m_actions.selectProject(m_projects.at(index));
        }
    });
    setState(HomeState{});
}

QString ProjectDropdown::hintFor(const HomeState& state) {
    if (state.isLoadingProjects) {
        return QStringLiteral("Loading projects…");
    }
    if (state.projects.isEmpty()) {
        return QStringLiteral("No projects available");
    }
    return QStringLiteral("Select Project");
}

bool ProjectDropdown::isExamEntry(int index) const {
    return itemData(index, kExamRole).toBool();
}

void ProjectDropdown::setState(const HomeState& state) {
    QStringList keys;
    keys.reserve(state.projects.size());
    for (const ProjectModel& project : state.projects) {
        keys << keyOf(project);
    }
    // Always the newest list: a selection hands its project on with the task times it holds.
    m_projects = state.projects;
    if (keys != m_shownKeys) {
        m_shownKeys = keys;
        const QSignalBlocker blocker(this);
        clear();
        for (const ProjectModel& project : m_projects) {
            const bool exam = isExam(project);
            addItem(VectorIcon::icon(exam ? VectorIcon::Kind::school : VectorIcon::Kind::folder,
                                     color(kAccent)),
                    project.title);
            setItemData(count() - 1, exam, kExamRole);
        }
    }
    int selected = -1;
    if (state.selectedProject) {
        selected = static_cast<int>(m_projects.indexOf(*state.selectedProject));
    }
    const QString hint = hintFor(state);
    if (placeholderText() != hint) {
        setPlaceholderText(hint);
    }
    if (currentIndex() != selected) {
        const QSignalBlocker blocker(this);
        setCurrentIndex(selected);
    }
    setEnabled(!isTracking(state.trackingStatus));
}

void ProjectDropdown::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    // The theme leaves the arrow's place empty inside the rounded field; it is drawn here,
    // dimmed while the list cannot be opened.
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect arrow =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(arrow.center().x() - kArrowSide / 2.0 + 0.5,
                     arrow.center().y() - kArrowSide / 2.0 + 0.5, kArrowSide, kArrowSide);
    QColor arrowColor = color(kTextMuted);
    if (!isEnabled()) {
        arrowColor.setAlphaF(0.4f);
    }
    VectorIcon::paint(p, box, VectorIcon::Kind::chevronDown, arrowColor);
}

} // namespace lumetra
