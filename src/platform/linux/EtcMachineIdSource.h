#pragma once

#include "platform/MachineIdSource.h"

#include <QByteArray>
#include <QString>

namespace lumetra {

// The machine id of systemd, made specific to this application the way systemd asks of
// programs that need a stable id (sd_id128_get_machine_app_specific): HMAC-SHA256 keyed with
// the machine id over the application's own id, cut to 128 bits and marked as a version-4
// UUID. The raw machine id never leaves this class.
class EtcMachineIdSource final : public MachineIdSource {
public:
    // This application's id; public by design, it only keeps the derived id apart from other
    // programs' ids.
    static constexpr auto kAppId = "7b92a99d621f4767aae0a349c62a3b28";

    explicit EtcMachineIdSource(QString path = QStringLiteral("/etc/machine-id"));

    // 32 lowercase hexadecimal digits; Unavailable when the file is missing, unreadable, or
    // does not hold a machine id.
    std::string read() const override;

    // The application-specific id of a 16-byte machine id.
    static QByteArray appSpecificId(const QByteArray& machineId);

private:
    QString m_path;
};

} // namespace lumetra
