#pragma once

#include "FakeRole.h"

#include <QByteArray>
#include <QString>

namespace lumetra::fake {

// A request whose body (or query) broke the wire format; kept so a test can assert there
// were none.
struct Violation {
    FakeRole role = FakeRole::Api;
    QString method;
    QString path;
    QString detail;
    QByteArray body;
};

} // namespace lumetra::fake
