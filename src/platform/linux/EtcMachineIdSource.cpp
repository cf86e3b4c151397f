#include "EtcMachineIdSource.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>

namespace lumetra {

std::unique_ptr<MachineIdSource> MachineIdSource::create() {
    return std::make_unique<EtcMachineIdSource>();
}

EtcMachineIdSource::EtcMachineIdSource(QString path)
    : m_path(std::move(path)) {}

QByteArray EtcMachineIdSource::appSpecificId(const QByteArray& machineId) {
    QByteArray id = QMessageAuthenticationCode::hash(QByteArray::fromHex(kAppId), machineId,
                                                     QCryptographicHash::Sha256)
                        .left(16);
    // Version 4, variant 1, as systemd marks its derived ids.
    id[6] = char((id[6] & 0x0F) | 0x40);
    id[8] = char((id[8] & 0x3F) | 0x80);
    return id;
}

std::string EtcMachineIdSource::read() const {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Unavailable("The machine id cannot be read: " + file.errorString().toStdString());
    }
    // The file holds one line of 32 hexadecimal digits; anything else ("uninitialized", an
    // empty file) is no machine id.
    const QByteArray text = file.read(64).trimmed();
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{32}$"));
    if (!hex.match(QString::fromLatin1(text)).hasMatch()) {
        throw Unavailable("The machine id file holds no machine id");
    }
    return appSpecificId(QByteArray::fromHex(text)).toHex().toStdString();
}

} // namespace lumetra
