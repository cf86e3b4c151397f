#pragma once

#include "DeviceCodeItem.h"
#include "VectorIcon.h"
#include "features/home/HomeIdentity.h"

#include <QUrl>
#include <QWidget>
#include <functional>

class QLabel;
class QVariantAnimation;

namespace lumetra {

class ElidedLabel;
class MenuItem;

// The menu that slides in from the left over the home screen: who is signed in, the web
// links, the update check, the ids of this device and employee, and clock-out.
class SideMenu final : public QWidget {
    Q_OBJECT

public:
    struct Dependencies {
        Clock& clock;
        std::function<QCoro::Task<QString>()> deviceId = {};
        QString webSiteUrl = {};
        std::function<void(const QUrl&)> openUrl = {};
        std::function<void()> checkForUpdates = {};
        std::function<void()> clockOut = {};
        // Ends the agent; given only where no tray offers "Exit", so the agent can always be
        // ended.
        std::function<void()> exit = {};
    };

    explicit SideMenu(Dependencies dependencies, QWidget* parent);
    Q_DISABLE_COPY_MOVE(SideMenu)

    void setIdentity(const HomeIdentity& identity);
    void open();
    void close();
    bool isOpen() const { return m_open; }

    QString nameText() const;
    // Empty while the line is not shown.
    QString companyText() const;
    QString emailText() const;
    QString versionText() const;
    QList<MenuItem*> items() const;
    DeviceCodeItem* deviceCode() const { return m_deviceCode; }
    QWidget* panel() const { return m_panel; }

    void openUrl(const QUrl& url);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QWidget* buildHeader();
    MenuItem* addItem(VectorIcon::Kind icon, const QString& label, QRgb iconColor, QRgb textColor);
    void placePanel();

    Dependencies m_deps;
    QWidget* m_panel;
    ElidedLabel* m_name = nullptr;
    QWidget* m_companyRow = nullptr;
    ElidedLabel* m_company = nullptr;
    ElidedLabel* m_email = nullptr;
    QLabel* m_version = nullptr;
    QList<MenuItem*> m_items;
    DeviceCodeItem* m_deviceCode = nullptr;
    QVariantAnimation* m_slide;
    qreal m_progress = 0;
    bool m_open = false;
};

} // namespace lumetra
