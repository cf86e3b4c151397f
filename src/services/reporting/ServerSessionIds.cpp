#include "ServerSessionIds.h"

#include "data/database/daos/SessionsDao.h"

#include <limits>

namespace lumetra::ServerSessionIds {

bool isKnown(const std::optional<QString>& id) {
    return id && *id != QLatin1StringView("null");
}

std::shared_ptr<EmpSessionModel> sessionOf(const SessionsDao& sessions,
                                           const std::optional<qint64>& sessionLocalId) {
    if (!sessionLocalId || *sessionLocalId < 0 ||
        *sessionLocalId > std::numeric_limits<quint32>::max()) {
        return nullptr;
    }
    return sessions.getSessionById(static_cast<quint32>(*sessionLocalId));
}

} // namespace lumetra::ServerSessionIds
