#pragma once

#include "Win32RunKey.h"
#include "platform/AutostartRegistrar.h"

namespace lumetra {

// Launch at log-on through the per-user Run key.
class RunKeyAutostartRegistrar final : public AutostartRegistrar {
public:
    RunKeyAutostartRegistrar() = default;

    void configure(const QString& appName, const QString& executablePath) override;
    void enable() override;
    void disable(const QString& appName) override;

private:
    win32::Win32RunKey m_runKey;
};

} // namespace lumetra
