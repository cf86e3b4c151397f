#pragma once

#include "platform/AutostartRegistrar.h"

namespace lumetra {

// A per-user XDG autostart entry: <config>/autostart/<app-name>.desktop.
class XdgAutostartRegistrar final : public AutostartRegistrar {
public:
    explicit XdgAutostartRegistrar(QString autostartDirectory = defaultDirectory());

    void configure(const QString& appName, const QString& executablePath) override;
    void enable() override;
    void disable(const QString& appName) override;

    QString entryPath() const;

    // $XDG_CONFIG_HOME/autostart, or ~/.config/autostart.
    static QString defaultDirectory();
    // The Exec value that runs exactly this program, quoted and escaped for a desktop entry.
    static QString execLine(const QString& executablePath);

private:
    QString m_directory;
    QString m_appName;
    QString m_executablePath;
};

} // namespace lumetra
