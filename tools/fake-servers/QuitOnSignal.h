#pragma once

#include <QObject>

class QSocketNotifier;

namespace lumetra::fake {

// Turns SIGINT and SIGTERM into a quit of the event loop, so the program can save its state
// on the way out. One instance per process.
class QuitOnSignal final : public QObject {
    Q_OBJECT

public:
    explicit QuitOnSignal(QObject* parent = nullptr);
    ~QuitOnSignal() override;
    Q_DISABLE_COPY_MOVE(QuitOnSignal)

    // The signal that arrived, 0 before one did.
    int receivedSignal() const { return m_signal; }

private:
    static void onSignal(int number);

    QSocketNotifier* m_notifier = nullptr;
    int m_signal = 0;
};

} // namespace lumetra::fake
