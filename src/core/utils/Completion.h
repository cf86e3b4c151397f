#pragma once

#include <QObject>

namespace lumetra {

// A one-time event that a coroutine can await (qCoro(&c, &Completion::finished)) after checking
// isFinished(): lets a waiter race work against a timer without cancelling the work.
class Completion final : public QObject {
    Q_OBJECT

public:
    explicit Completion(QObject* parent = nullptr)
        : QObject(parent) {}

    bool isFinished() const { return m_finished; }
    // Only the first call counts.
    void finish() {
        if (m_finished) {
            return;
        }
        m_finished = true;
        Q_EMIT finished();
    }

Q_SIGNALS:
    void finished();

private:
    bool m_finished = false;
};

} // namespace lumetra
