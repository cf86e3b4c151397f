#pragma once

#include <memory>
#include <stdexcept>
#include <string>

namespace lumetra {

// Where the operating system keeps this computer's identifier. Plain C++ so the Windows
// backend needs nothing but windows.h.
class MachineIdSource {
public:
    // The identifier could not be read at all.
    class Unavailable final : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    MachineIdSource() = default;
    virtual ~MachineIdSource() = default;
    MachineIdSource(const MachineIdSource&) = delete;
    MachineIdSource& operator=(const MachineIdSource&) = delete;

    // The identifier as UTF-8 text, "" when the system keeps none; throws Unavailable when
    // it cannot be read.
    virtual std::string read() const = 0;

    // The backend of this operating system; defined by the backend that CMake builds.
    static std::unique_ptr<MachineIdSource> create();
};

} // namespace lumetra
