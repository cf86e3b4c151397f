#pragma once

#include "AppIdProgramName.h"
#include "platform/ActiveWindowService.h"

#include <QDBusConnection>
#include <QString>
#include <memory>

namespace lumetra {

class KWinWindowReport;

// The foreground window on KDE Plasma's Wayland session, where KWin keeps the windows to
// itself: a small script loaded through KWin's scripting interface reports every change of
// the active window (caption, window class, process) to an object of ours on the session bus.
// The script is loaded at the first poll and unloaded with the service.
class ActiveWindowServiceKWin final : public ActiveWindowService {
public:
    static constexpr const char* kService = "org.kde.KWin";
    static constexpr const char* kPluginName = "lumetra-active-window";

    explicit ActiveWindowServiceKWin(QDBusConnection bus,
                                     AppIdProgramName names = AppIdProgramName());
    ~ActiveWindowServiceKWin() override;
    Q_DISABLE_COPY_MOVE(ActiveWindowServiceKWin)

    QCoro::Task<std::optional<ActiveWindowInfo>> getActiveWindow() override;

    // The script, calling back to the given bus name.
    static QString script(const QString& busName);

private:
    struct Shared;
    static QCoro::Task<void> load(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> m_shared;
};

} // namespace lumetra
