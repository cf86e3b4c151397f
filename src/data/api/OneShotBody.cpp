#include "OneShotBody.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

OneShotBody::OneShotBody(QByteArray data, QObject* parent)
    : QIODevice(parent)
    , m_data(std::move(data)) {
    open(QIODevice::ReadOnly);
}

qint64 OneShotBody::bytesAvailable() const {
    return m_data.size() - m_position + QIODevice::bytesAvailable();
}

qint64 OneShotBody::readData(char* data, qint64 maxSize) {
    const qint64 count = std::min<qint64>(maxSize, m_data.size() - m_position);
    if (count <= 0) {
        return m_data.isEmpty() ? 0 : -1;
    }
    std::memcpy(data, m_data.constData() + m_position, std::size_t(count));
    m_position += count;
    return count;
}

qint64 OneShotBody::writeData(const char* /*data*/, qint64 /*maxSize*/) {
    return -1;
}

} // namespace lumetra
