#pragma once

#include "InhibitorLock.h"

#include <QDBusConnection>
#include <QObject>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace lumetra {

// The login manager (systemd-logind, or elogind) on the system bus: tells before the machine
// sleeps or shuts down, and hands out the delay locks that make it wait for us a little.
class LogindConnection final : public QObject {
    Q_OBJECT

public:
    static constexpr auto kService = "org.freedesktop.login1";

    explicit LogindConnection(QDBusConnection bus = QDBusConnection::systemBus(),
                              QObject* parent = nullptr);

    // True when the manager answers; its signals are then delivered. Never raises.
    QCoro::Task<bool> connectToManager();
    // A delay lock for "sleep" or "shutdown"; null when the manager refuses or is gone.
    QCoro::Task<std::unique_ptr<InhibitorLock>> inhibit(QString what, QString why);
    // How long the manager waits for delay locks at most.
    QCoro::Task<std::optional<qint64>> inhibitDelayMaxMs();
    // Why connectToManager answered false.
    QString lastError() const { return m_lastError; }

Q_SIGNALS:
    void prepareForSleep(bool start);
    void prepareForShutdown(bool start);

private Q_SLOTS:
    void onPrepareForSleep(bool start);
    void onPrepareForShutdown(bool start);

private:
    QDBusConnection m_bus;
    QString m_lastError;
    bool m_subscribed = false;
};

} // namespace lumetra
