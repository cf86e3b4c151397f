#include "MachineIdService.h"

#include "platform/MachineIdSource.h"

#include <QCryptographicHash>

namespace lumetra {

MachineIdService::MachineIdService(std::unique_ptr<MachineIdSource> source)
    : m_source(std::move(source)) {}

MachineIdService::~MachineIdService() = default;

MachineIdService& MachineIdService::instance() {
    static MachineIdService service(MachineIdSource::create());
    return service;
}

QString MachineIdService::digestOf(const QByteArray& utf8) {
    return QString::fromLatin1(QCryptographicHash::hash(utf8, QCryptographicHash::Sha256).toHex());
}

QString MachineIdService::getMachineId() {
    if (m_cached) {
        return *m_cached;
    }
    QByteArray source;
    try {
        if (!m_source) {
            throw MachineIdSource::Unavailable("No machine id source");
        }
        source = QByteArray::fromStdString(m_source->read());
    } catch (const std::exception&) {
        source = QByteArray(kFallbackSource);
    }
    m_cached = digestOf(source);
    return *m_cached;
}

} // namespace lumetra
