#include "TrayService.h"

#include "services/shutdown/ShutdownService.h"

#include <QDebug>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace lumetra {

namespace {

const QString kDisplayName = QStringLiteral("Lumetra Time Tracking Agent");

QIcon drawnIcon() {
    // The accent-coloured disc with a clock hand, at the sizes trays ask for.
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x6C, 0x63, 0xFF));
        painter.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
        QPen hand(Qt::white, std::max(1.5, size / 10.0));
        hand.setCapStyle(Qt::RoundCap);
        painter.setPen(hand);
        const QPointF centre(size / 2.0, size / 2.0);
        painter.drawLine(centre, centre + QPointF(0, -size * 0.3));
        painter.drawLine(centre, centre + QPointF(size * 0.22, 0));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

TrayService::TrayService(ShutdownService& shutdown, std::function<void()> showWindow,
                         QObject* parent)
    : QObject(parent)
    , m_shutdown(shutdown)
    , m_showWindow(std::move(showWindow)) {}

TrayService::~TrayService() {
    // The icon refers to the menu: it goes first.
    m_icon.reset();
}

QIcon TrayService::trayIcon() {
    const QString path = QString::fromLatin1(kIconPath);
    if (QFile::exists(path)) {
        QIcon icon(path);
        if (!icon.isNull()) {
            return icon;
        }
    }
    return drawnIcon();
}

void TrayService::init() {
    m_available = QSystemTrayIcon::isSystemTrayAvailable();
    if (!m_available) {
        qInfo().noquote() << QStringLiteral("[Tray] No notification area on this desktop: the "
                                            "window minimises instead of hiding");
    }
    m_icon = std::make_unique<QSystemTrayIcon>();
    m_icon->setIcon(trayIcon());
    buildMenu();
    connect(m_icon.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // The right button opens the menu by itself; a release does nothing.
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
                    m_showWindow();
                }
            });
    m_icon->show();
}

void TrayService::buildMenu() {
    m_menu = std::make_unique<QMenu>();
    m_menu->setObjectName(QStringLiteral("trayMenu"));
    const auto entry = [this](const QString& key, const QString& label) {
        QAction* action = m_menu->addAction(label);
        action->setObjectName(key);
        connect(action, &QAction::triggered, this, [this, key] { handleMenuEntry(key); });
    };
    entry(QStringLiteral("show"), QStringLiteral("Show ") + kDisplayName);
    m_menu->addSeparator()->setEnabled(false);
    entry(QStringLiteral("exit"), QStringLiteral("Exit"));
    m_icon->setContextMenu(m_menu.get());
    m_icon->setToolTip(kDisplayName);
}

void TrayService::handleMenuEntry(const QString& key) {
    if (key == QStringLiteral("show")) {
        m_showWindow();
    } else if (key == QStringLiteral("exit")) {
        // Started, not awaited: a second "Exit" finds the sequence already running.
        m_shutdown.requestShutdown();
    }
}

} // namespace lumetra
