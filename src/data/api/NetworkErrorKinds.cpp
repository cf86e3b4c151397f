#include "NetworkErrorKinds.h"

namespace lumetra {

using Kind = HttpError::Kind;
using Error = QNetworkReply::NetworkError;

// No default branch: a value Qt adds must be placed here deliberately (-Wswitch tells).
HttpError::Kind networkErrorKind(QNetworkReply::NetworkError error) {
    switch (error) {
    case Error::NoError:
        // Not a failure; callers never ask, and nothing may retry it.
        return Kind::unknown;

    case Error::TimeoutError:
    case Error::ProxyTimeoutError:
        return Kind::connectionTimeout;

    case Error::ConnectionRefusedError:
    case Error::RemoteHostClosedError:
    case Error::HostNotFoundError:
    case Error::TemporaryNetworkFailureError:
    case Error::NetworkSessionFailedError:
    case Error::BackgroundRequestNotAllowedError:
    case Error::UnknownNetworkError:
    case Error::ProxyConnectionRefusedError:
    case Error::ProxyConnectionClosedError:
    case Error::ProxyNotFoundError:
    case Error::UnknownProxyError:
    // The connection closed and the manager could not send the body again: whether the
    // server acted on it is unknown.
    case Error::ContentReSendError:
        return Kind::connectionError;

    case Error::SslHandshakeFailedError:
        return Kind::badCertificate;

    case Error::OperationCanceledError:
        return Kind::cancelled;

    // Qt's names for replies that did arrive with an error status.
    case Error::ProxyAuthenticationRequiredError:
    case Error::ContentAccessDenied:
    case Error::ContentOperationNotPermittedError:
    case Error::ContentNotFoundError:
    case Error::AuthenticationRequiredError:
    case Error::ContentConflictError:
    case Error::ContentGoneError:
    case Error::UnknownContentError:
    case Error::ProtocolInvalidOperationError:
    case Error::InternalServerError:
    case Error::OperationNotImplementedError:
    case Error::ServiceUnavailableError:
    case Error::UnknownServerError:
        return Kind::badResponse;

    // A server that talks nonsense or redirects badly is not helped by asking again.
    case Error::TooManyRedirectsError:
    case Error::InsecureRedirectError:
    case Error::ProtocolUnknownError:
    case Error::ProtocolFailure:
        return Kind::unknown;
    }
    return Kind::unknown;
}

} // namespace lumetra
