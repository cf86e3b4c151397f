#pragma once

#include <QLatin1String>

// The paths the agent calls, one constant per endpoint.
namespace lumetra::fake::paths {

inline constexpr QLatin1String mobileToken{"/api/mobile-token/"};
inline constexpr QLatin1String ssoExchange{"/lumetra/token/sso-exchange/"};
inline constexpr QLatin1String tokenRefresh{"/lumetra/token/refresh/"};
inline constexpr QLatin1String session{"/lumetra/session/"};
inline constexpr QLatin1String sessionSync{"/lumetra/session/sync/"};
inline constexpr QLatin1String activity{"/lumetra/activity/"};
inline constexpr QLatin1String windowLog{"/lumetra/active-window-log/"};
inline constexpr QLatin1String myTasks{"/lumetra/my-tasks/"};
inline constexpr QLatin1String geo{"/json"};
inline constexpr QLatin1String geoFields{"city,regionName,country,status"};

} // namespace lumetra::fake::paths
