#pragma once

#include "FakeReply.h"
#include "FakeRequest.h"
#include "RequestContext.h"

namespace lumetra::fake {

struct FakeServerConfig;

// The IP-geolocation service: names a city for whoever asks.
class GeoRole final {
public:
    explicit GeoRole(const FakeServerConfig& config);
    Q_DISABLE_COPY_MOVE(GeoRole)

    FakeReply handle(const FakeRequest& request, const RequestContext& context);

private:
    const FakeServerConfig& m_config;
};

} // namespace lumetra::fake
