#pragma once

#include "platform/MachineIdSource.h"

namespace lumetra {

// The device id Windows keeps for its usage reports: the text value "MachineId" under
// HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\SQMClient.
class RegistryMachineIdSource final : public MachineIdSource {
public:
    RegistryMachineIdSource() = default;

    // "" when the value is missing; Unavailable when the registry cannot be read.
    std::string read() const override;
};

} // namespace lumetra
