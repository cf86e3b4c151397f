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

} // namespace lumetra::fake
