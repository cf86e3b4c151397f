#pragma once

#include "ScopedResource.h"

#include <windows.h>

namespace lumetra::win32 {

// The kernel, registry and GDI handles the backends hold, each with its own release call.
using ScopedHandle = ScopedResource<HANDLE, &CloseHandle>;
using ScopedRegistryKey = ScopedResource<HKEY, &RegCloseKey>;
using ScopedMemoryDc = ScopedResource<HDC, &DeleteDC>;
using ScopedGdiObject = ScopedResource<HGDIOBJ, &DeleteObject>;
using ScopedLocalMemory = ScopedResource<HLOCAL, &LocalFree>;

} // namespace lumetra::win32
