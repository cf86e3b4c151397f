#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <coroutine>
#include <optional>
#include <qcoro/qcorotask.h>

namespace lumetra {

// The keys of the records whose report to the server is under way. Kept by the reporter, never
// on the record: a second request for a key waits for the first or steps aside.
class InFlightKeys final : public QObject {
    Q_OBJECT

public:
    // Holds a key for one report and lets go of it when it goes out of scope.
    class Hold final {
    public:
        Hold() = default;
        Hold(InFlightKeys* keys, quint32 key);
        ~Hold();
        Hold(Hold&& other) noexcept;
        Hold& operator=(Hold&&) = delete;
        Q_DISABLE_COPY(Hold)

        bool held() const { return m_keys != nullptr; }

    private:
        QPointer<InFlightKeys> m_keys;
        quint32 m_key = 0;
    };

    explicit InFlightKeys(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(InFlightKeys)

    bool contains(quint32 key) const { return m_keys.contains(key); }
    bool isEmpty() const { return m_keys.isEmpty(); }
    // The key at once, or an empty hold when another report has it.
    Hold tryTake(quint32 key);
    // Waits until no report has the key, then takes it. Empty when this object went away.
    QCoro::Task<Hold> take(quint32 key);
    // Completes once no key is held.
    QCoro::Task<void> drained();

private:
    // Suspends until the key (or, without one, every key) may be free again.
    struct Release {
        InFlightKeys* keys;
        std::optional<quint32> key;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) {
            keys->m_waiters.append({key, waiter});
        }
        void await_resume() const noexcept {}
    };
    struct Waiter {
        std::optional<quint32> key;
        std::coroutine_handle<> handle;
    };

    void release(quint32 key);

    QSet<quint32> m_keys;
    QList<Waiter> m_waiters;
};

} // namespace lumetra
