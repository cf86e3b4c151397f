#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

namespace lumetra {

// Turns SIGTERM, SIGINT and SIGHUP into a signal on the event loop. The handler only writes the
// signal's number into a pipe; everything else happens on the loop. One per process.
class SignalBridge final : public QObject {
    Q_OBJECT

public:
    explicit SignalBridge(QObject* parent = nullptr);
    ~SignalBridge() override;
    Q_DISABLE_COPY_MOVE(SignalBridge)

    // False (with one log line) when the pipe or a handler cannot be set up.
    bool install();

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    void drain();

    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_installed = false;
};

} // namespace lumetra
