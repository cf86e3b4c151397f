#pragma once

#include <QJsonArray>
#include <QJsonValue>

namespace lumetra {

// Reads the reply of the session list. Apart from the request so the fuzz targets reach it.
class SessionListReader final {
public:
    SessionListReader() = delete;

    // The list's items; throws WireFormatError when the reply is not a list.
    static QJsonArray read(const QJsonValue& body);
};

} // namespace lumetra
