#include "QtNetworkConnectivity.h"

#include <QNetworkInformation>

namespace lumetra {

bool QtNetworkConnectivity::isConnected() {
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        return true;
    }
    // Unknown counts as connected: only a backend that knows we are offline skips the check.
    return QNetworkInformation::instance()->reachability() !=
           QNetworkInformation::Reachability::Disconnected;
}

} // namespace lumetra
