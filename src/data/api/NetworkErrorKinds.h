#pragma once

#include "HttpError.h"

#include <QNetworkReply>

namespace lumetra {

// The one place where the network layer's failures become the kinds callers act on: retries,
// user messages and the sync's 404 test all read the kind, never Qt's error.
HttpError::Kind networkErrorKind(QNetworkReply::NetworkError error);

} // namespace lumetra
