#pragma once

#include "IdleTimeReader.h"

#include <memory>

namespace lumetra {

// The idle-time reader of this operating system; defined by the backend that CMake builds.
// Nothing is asked before initialise().
std::unique_ptr<IdleTimeReader> makeSystemIdleTimeReader();

} // namespace lumetra
