#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

namespace lumetra {

class MachineIdSource;

// A stable, anonymised id of this computer: the SHA-256 digest of the system's machine id
// (or of a fixed text when there is none to read), computed once.
class MachineIdService final {
public:
    static constexpr auto kFallbackSource = "lumetra-default-machine-id";

    explicit MachineIdService(std::unique_ptr<MachineIdSource> source);
    ~MachineIdService();
    Q_DISABLE_COPY_MOVE(MachineIdService)

    // The process-wide service over this system's backend.
    static MachineIdService& instance();

    // 64 lowercase hexadecimal digits. Never fails.
    QString getMachineId();

    static QString digestOf(const QByteArray& utf8);

private:
    std::unique_ptr<MachineIdSource> m_source;
    std::optional<QString> m_cached;
};

} // namespace lumetra
