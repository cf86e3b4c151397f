#include "GeoRole.h"

#include "FakeServerConfig.h"
#include "WirePaths.h"

#include <QJsonObject>

namespace lumetra::fake {

GeoRole::GeoRole(const FakeServerConfig& config)
    : m_config(config) {}

FakeReply GeoRole::handle(const FakeRequest& request, const RequestContext& context) {
    if (request.path != paths::geo) {
        return FakeReply::detail(404, QStringLiteral("Not found."));
    }
    if (request.method != QStringLiteral("GET")) {
        return FakeReply::detail(405,
                                 QStringLiteral("Method \"%1\" not allowed.").arg(request.method));
    }
    if (!context.violation.isEmpty()) {
        return FakeReply::detail(400, context.violation);
    }
    // The city comes along even with a failing status, so a client that ignores the status
    // shows up.
    const GeoAnswer& geo = m_config.geo;
    return FakeReply::json(200, QJsonObject{{QStringLiteral("status"), geo.status},
                                            {QStringLiteral("city"), geo.city},
                                            {QStringLiteral("regionName"), geo.regionName},
                                            {QStringLiteral("country"), geo.country}});
}

} // namespace lumetra::fake
