#pragma once

#include "platform/IdleTimeReader.h"

#include <QDBusConnection>
#include <QString>

namespace lumetra {

// Idle time from a desktop service on the session bus: one method that answers milliseconds
// since the last input. The call is awaited, never blocking the event loop.
class DBusIdleTimeReader : public IdleTimeReader {
public:
    struct Endpoint {
        QString service;
        QString path;
        QString interface;
        QString method;
    };

    // A call that takes longer than this is a desktop that does not answer.
    static constexpr int kCallTimeoutMs = 3000;

    DBusIdleTimeReader(Endpoint endpoint, QDBusConnection bus);

    QCoro::Task<void> initialise() override;
    QCoro::Task<qint64> idleMilliseconds() override;

private:
    Endpoint m_endpoint;
    QDBusConnection m_bus;
};

} // namespace lumetra
