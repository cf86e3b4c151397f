#pragma once

#include "platform/MachineIdSource.h"

#include <string>
#include <windows.h>

namespace lumetra {

// The device id Windows keeps for its usage reports: the text value "MachineId" under
// HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\SQMClient. Tests point it at a key of their own.
class RegistryMachineIdSource final : public MachineIdSource {
public:
    explicit RegistryMachineIdSource(HKEY root = HKEY_LOCAL_MACHINE,
                                     std::wstring subKey = L"SOFTWARE\\Microsoft\\SQMClient");

    // "" when the key or the value is missing; Unavailable when the registry cannot be read
    // (access refused, a value that is not text).
    std::string read() const override;

private:
    HKEY m_root;
    std::wstring m_subKey;
};

} // namespace lumetra
