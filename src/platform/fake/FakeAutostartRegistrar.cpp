#include "FakeAutostartRegistrar.h"

#include <stdexcept>

namespace lumetra {

void FakeAutostartRegistrar::configure(const QString& appName, const QString& executablePath) {
    if (m_journal) {
        m_journal->append(
            QStringLiteral("autostart.configure %1 | %2").arg(appName, executablePath));
    }
    if (m_failAt == FailAt::Configure) {
        throw std::runtime_error("configure refused");
    }
    m_appName = appName;
    m_executablePath = executablePath;
}

void FakeAutostartRegistrar::disable(const QString& appName) {
    if (m_journal) {
        m_journal->append(QStringLiteral("autostart.disable ") + appName);
    }
    m_enabled = false;
}

void FakeAutostartRegistrar::enable() {
    if (m_journal) {
        m_journal->append(QStringLiteral("autostart.enable"));
    }
    if (m_failAt == FailAt::Enable) {
        throw std::runtime_error("enable refused");
    }
    m_enabled = true;
}

} // namespace lumetra
