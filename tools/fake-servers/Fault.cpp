#include "Fault.h"

#include <QtGlobal>

namespace lumetra::fake {

Fault Fault::status(int code, const QByteArray& body) {
    Fault fault(Kind::Status);
    fault.m_status = code;
    fault.m_body = body;
    return fault;
}

Fault Fault::delay(int ms) {
    Fault fault(Kind::Delay);
    fault.m_delayMs = qMax(0, ms);
    return fault;
}

Fault Fault::redirect(const QByteArray& location, int code) {
    Fault fault(Kind::Redirect);
    fault.m_status = code;
    fault.m_body = location;
    return fault;
}

Fault Fault::trickle(int intervalMs) {
    Fault fault(Kind::Trickle);
    fault.m_delayMs = qMax(1, intervalMs);
    return fault;
}

} // namespace lumetra::fake
