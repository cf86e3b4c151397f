#pragma once

#include <QString>

namespace lumetra::notification_texts {

inline const QString kIdleWarningTitle = QStringLiteral("Lumetra - Idle Detected");
inline const QString kIdleWarningBody =
    QStringLiteral("You appear idle. Session will pause in 60s unless you resume activity.");
inline const QString kIdleStartedTitle = QStringLiteral("Lumetra - Idle Session Started");
inline const QString kIdleStartedBody = QStringLiteral("Tracking paused while you are away.");
inline const QString kWorkResumedTitle = QStringLiteral("Lumetra - Work Resumed");
inline const QString kWorkResumedBody = QStringLiteral("Welcome back! Tracking has resumed.");

} // namespace lumetra::notification_texts
