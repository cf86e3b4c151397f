#pragma once

#include "platform/DesktopNotifier.h"

#include <QDBusConnection>
#include <QImage>
#include <QString>
#include <qcoro/qcorotask.h>

namespace lumetra {

// Desktop notifications through the session bus's notification server. A desktop without
// one shows nothing; the agent carries on either way.
class FreedesktopNotifier final : public DesktopNotifier {
public:
    static constexpr auto kApplicationName = "Lumetra Time Tracking Agent";

    // The icon goes with every notification as its image.
    explicit FreedesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus(),
                                 QImage icon = {});

    // Asks the bus for a notification server; without one, says so in one line. Never raises.
    static QCoro::Task<void> init(QDBusConnection bus = QDBusConnection::sessionBus());

    void show(const QString& title, const QString& body) override;

private:
    QDBusConnection m_bus;
    QVariantMap m_hints;
};

} // namespace lumetra
