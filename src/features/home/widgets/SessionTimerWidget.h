#pragma once

#include "features/home/HomeState.h"

#include <QWidget>
#include <functional>

class QLabel;

namespace lumetra {

class ElidedLabel;
class PillButton;

// The session clock: status, active task, the running time, today's work, and Stop.
class SessionTimerWidget final : public QWidget {
    Q_OBJECT

public:
    explicit SessionTimerWidget(std::function<void()> onStop, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(SessionTimerWidget)

    void setState(const HomeState& state);

    static QString statusLabel(TrackingStatus status);
    static QColor statusColor(TrackingStatus status);

    QString statusText() const;
    QString clockText() const;
    QString todayText() const;
    // Empty when no chip is shown.
    QString chipText() const;
    // Empty when no hint is shown.
    QString hintText() const;
    QString errorText() const;
    PillButton* stopButton() const { return m_stop; }
    PillButton* stopTaskButton() const { return m_stopTask; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> m_onStop;
    TrackingStatus m_status = TrackingStatus::stopped;
    QLabel* m_statusLabel;
    ElidedLabel* m_chip;
    QLabel* m_clock;
    QLabel* m_today;
    QLabel* m_hint;
    PillButton* m_stop;
    PillButton* m_stopTask;
    QLabel* m_error;
};

} // namespace lumetra
