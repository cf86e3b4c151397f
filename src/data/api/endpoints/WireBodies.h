#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace lumetra {

class EmpSessionModel;
class ApplicationsUsedModel;

// The JSON bodies the agent sends, built in one place for the tracking controller, the
// capture services and the synchroniser.
namespace WireBodies {

// POST "/lumetra/session/". Optional keys are left out when absent.
QJsonObject sessionStart(const QString& employee, const QString& sessionType, qint64 startTimeMs,
                         const std::optional<QString>& taskId,
                         const std::optional<QString>& project,
                         const std::optional<QString>& loginLocation);
// The start body of a stored session (its own employee, type, start, task and project).
QJsonObject sessionStart(const EmpSessionModel& session,
                         const std::optional<QString>& loginLocation);
// PUT "/lumetra/session/" for a closed session.
QJsonObject sessionEnd(const QString& serverSessionId, const EmpSessionModel& session);
// POST "/lumetra/activity/".
QJsonObject activity(quint32 localKey, const QString& serverSessionId,
                     const std::optional<QString>& taskMemo, const QString& imageBase64,
                     const std::optional<QString>& thumbnailBase64, qint64 timestampMs);
// POST "/lumetra/active-window-log/".
QJsonObject windowLog(quint32 localKey, const ApplicationsUsedModel& log,
                      const std::optional<QString>& serverSessionId);

// A server session id as the server wants it back: a number when the text is an integer.
QJsonValue serverSessionIdValue(const QString& serverSessionId);
// The platform named in window logs.
QString platformName();

} // namespace WireBodies

} // namespace lumetra
