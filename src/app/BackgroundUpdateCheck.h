#pragma once

#include <QObject>
#include <functional>
#include <qcoro/qcorotask.h>

namespace lumetra {

class Clock;
class NetworkConnectivity;

// The silent update check of each start: once, a few seconds after start-up, and only with
// a network connection.
class BackgroundUpdateCheck final : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kDelayMs = 5000;
    using CheckForUpdates = std::function<QCoro::Task<void>()>;

    BackgroundUpdateCheck(Clock& clock, NetworkConnectivity& connectivity,
                          CheckForUpdates checkForUpdates, QObject* parent = nullptr);

    // Schedules the check and returns at once.
    void checkForUpdatesInBackground();

private:
    QCoro::Task<void> runCheck();

    Clock& m_clock;
    NetworkConnectivity& m_connectivity;
    CheckForUpdates m_checkForUpdates;
};

} // namespace lumetra
