#pragma once

#include <QObject>

namespace lumetra {

// Something a coroutine can wait for that happens once: a dialog closing. Fired from the event
// loop, never from inside whatever caused it.
class OneShotSignal final : public QObject {
    Q_OBJECT

public:
    OneShotSignal() = default;

    bool hasFired() const { return m_fired; }
    void fireLater() {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_fired) {
                    m_fired = true;
                    Q_EMIT fired();
                }
            },
            Qt::QueuedConnection);
    }

Q_SIGNALS:
    void fired();

private:
    bool m_fired = false;
};

} // namespace lumetra
