#pragma once

#include "HomeStateAccess.h"
#include "TrackingStatus.h"
#include "data/database/daos/ActivitiesDao.h"
#include "data/database/daos/SessionsDao.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace lumetra {

class LocalDatabase;
class SessionApi;

struct DayFiguresDependencies {
    LocalDatabase& database;
    std::function<std::shared_ptr<SessionApi>()> sessionApi;
    // The signed-in employee whose records count.
    std::function<QString()> member;
    HomeStateAccess state;
    // The kind of session whose record is open now, if any: its running part counts today.
    std::function<std::optional<TrackingStatus>()> openSession;
};

// The day's and the week's totals, the first day's seeding from the server, and the latest
// screenshot's thumbnail.
class DayFigures final {
public:
    explicit DayFigures(DayFiguresDependencies dependencies);
    Q_DISABLE_COPY_MOVE(DayFigures)

    // The caller keeps the figures alive until these complete.
    QCoro::Task<void> loadStats();
    QCoro::Task<void> seedFromServer();
    void loadLatestScreenshot();

private:
    DayFiguresDependencies m_deps;
    SessionsDao m_sessions;
    ActivitiesDao m_activities;
};

} // namespace lumetra
