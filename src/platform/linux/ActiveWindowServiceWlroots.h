#pragma once

#include "AppIdProgramName.h"
#include "platform/ActiveWindowService.h"

#include <QString>
#include <memory>
#include <vector>

struct zwlr_foreign_toplevel_handle_v1;
struct zwlr_foreign_toplevel_manager_v1;

namespace lumetra {

class WaylandConnection;

// The foreground window of a wlroots compositor (sway, Hyprland, labwc, …) through its
// foreign-toplevel protocol: the activated toplevel's title and app id, the app id turned into
// the program's name. The compositor pushes every change; the events are read on the event
// loop as they come, so a poll only looks at what is known. The protocol names no process.
class ActiveWindowServiceWlroots final : public ActiveWindowService {
public:
    static constexpr const char* kManager = "zwlr_foreign_toplevel_manager_v1";

    // Raises WaylandUnavailable when the compositor offers no foreign-toplevel manager.
    explicit ActiveWindowServiceWlroots(std::unique_ptr<WaylandConnection> connection,
                                        AppIdProgramName names = AppIdProgramName());
    ~ActiveWindowServiceWlroots() override;
    Q_DISABLE_COPY_MOVE(ActiveWindowServiceWlroots)

    QCoro::Task<std::optional<ActiveWindowInfo>> getActiveWindow() override;
    std::optional<ActiveWindowInfo> readActiveWindow();

private:
    struct Toplevel {
        ActiveWindowServiceWlroots* owner = nullptr;
        zwlr_foreign_toplevel_handle_v1* handle = nullptr;
        QString title;
        QString appId;
        bool activated = false;
        // Set by the events of one update, applied together at its done event.
        QString pendingTitle;
        QString pendingAppId;
        bool pendingActivated = false;
        // When it was last activated, so the newest wins if a compositor shows two.
        quint64 activatedAt = 0;
    };

    static void onToplevel(void* data, zwlr_foreign_toplevel_manager_v1* manager,
                           zwlr_foreign_toplevel_handle_v1* handle);
    static void onFinished(void* data, zwlr_foreign_toplevel_manager_v1* manager);
    static void onDone(void* data, zwlr_foreign_toplevel_handle_v1* handle);
    static void onClosed(void* data, zwlr_foreign_toplevel_handle_v1* handle);

    std::unique_ptr<WaylandConnection> m_connection;
    AppIdProgramName m_names;
    zwlr_foreign_toplevel_manager_v1* m_manager = nullptr;
    std::vector<std::unique_ptr<Toplevel>> m_toplevels;
    quint64 m_activations = 0;
};

} // namespace lumetra
