#include "RunKeyAutostartRegistrar.h"

#include <QDir>

namespace lumetra {

std::unique_ptr<AutostartRegistrar> AutostartRegistrar::create() {
    return std::make_unique<RunKeyAutostartRegistrar>();
}

void RunKeyAutostartRegistrar::configure(const QString& appName, const QString& executablePath) {
    // Qt hands out paths with forward slashes; the Run key wants the system's form.
    m_runKey.configure(appName.toStdWString(),
                       QDir::toNativeSeparators(executablePath).toStdWString());
}

void RunKeyAutostartRegistrar::enable() {
    m_runKey.enable();
}

void RunKeyAutostartRegistrar::disable(const QString& appName) {
    m_runKey.disable(appName.toStdWString());
}

} // namespace lumetra
