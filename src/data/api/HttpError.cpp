#include "HttpError.h"

namespace lumetra {

QString HttpError::kindName(Kind kind) {
    switch (kind) {
    case Kind::connectionTimeout:
        return QStringLiteral("connectionTimeout");
    case Kind::sendTimeout:
        return QStringLiteral("sendTimeout");
    case Kind::receiveTimeout:
        return QStringLiteral("receiveTimeout");
    case Kind::badCertificate:
        return QStringLiteral("badCertificate");
    case Kind::badResponse:
        return QStringLiteral("badResponse");
    case Kind::cancelled:
        return QStringLiteral("cancelled");
    case Kind::connectionError:
        return QStringLiteral("connectionError");
    case Kind::unknown:
        return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

QString HttpError::toString() const {
    QString text = QStringLiteral("HttpError [%1]: %2").arg(kindName(m_kind), m_message);
    if (!m_cause.isEmpty()) {
        text += QStringLiteral("\nCaused by: ") + m_cause;
    }
    return text;
}

} // namespace lumetra
