#pragma once

#include <QIcon>
#include <QObject>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace lumetra {

class ShutdownService;

// The agent's icon in the notification area: the way back to the hidden window and the way to
// quit. Where the desktop has no notification area the agent says so once and stays reachable
// through its window.
class TrayService final : public QObject {
    Q_OBJECT

public:
    static constexpr auto kIconPath = ":/assets/icons/tray_icon.ico";

    TrayService(ShutdownService& shutdown, std::function<void()> showWindow,
                QObject* parent = nullptr);
    ~TrayService() override;
    Q_DISABLE_COPY_MOVE(TrayService)

    // Sets the icon, the menu and the tooltip and shows the icon.
    void init();
    // False when the desktop offers no notification area (checked by init).
    bool isAvailable() const { return m_available; }

    QSystemTrayIcon* icon() const { return m_icon.get(); }
    QMenu* menu() const { return m_menu.get(); }

    // The project's icon file, or a drawn stand-in while the file is not in the resources.
    static QIcon trayIcon();

private:
    void buildMenu();
    void handleMenuEntry(const QString& key);

    ShutdownService& m_shutdown;
    std::function<void()> m_showWindow;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    bool m_available = false;
};

} // namespace lumetra
