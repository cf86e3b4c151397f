#include "ReplyInput.h"

#include "data/api/HttpTransport.h"

#include <QtGlobal>

namespace lumetra::fuzz {

namespace {

void discard(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

QJsonValue replyBody(const uint8_t* data, size_t size) {
    static const bool silenced = [] {
        qInstallMessageHandler(discard);
        return true;
    }();
    Q_UNUSED(silenced);
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    return HttpTransport::decodeBody(bytes, QByteArrayLiteral("application/json"));
}

} // namespace lumetra::fuzz
