#pragma once

#include "FakeCompany.h"
#include "UpdateFeed.h"

#include <QString>

namespace lumetra {
class Clock;
}

namespace lumetra::fake {

// Under which key a create-session reply carries the new id.
enum class SessionIdKey { SessionId, Session, Id, None };

// What the geolocation service answers.
struct GeoAnswer {
    QString status = QStringLiteral("success");
    QString city = QStringLiteral("Lisbon");
    QString regionName = QStringLiteral("Lisbon");
    QString country = QStringLiteral("Portugal");
};

struct FakeServerConfig {
    FakeCompany company = FakeCompany::demo();
    qint64 accessTokenLifetimeMs = 15 * 60 * 1000;
    SessionIdKey sessionIdKey = SessionIdKey::SessionId;
    // The session list gives "task_id" as the server keeps it, the task itself: {"id": 4201,
    // "task_id": "WEB-201", "title": ...}; false gives the bare number instead.
    bool sessionListTaskAsObject = true;
    GeoAnswer geo;
    UpdateFeed update;
    // Reads token expiry and "received at" times and paces a trickle; the system clock when
    // null. Must outlive the servers.
    Clock* clock = nullptr;
    // One printed line per request (the standalone program turns this on).
    bool logRequests = false;
};

} // namespace lumetra::fake
