#pragma once

#include "platform/IdleTimeReader.h"

#include <QFuture>
#include <QPromise>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <stdexcept>

namespace lumetra {

// Idle time that a test sets by hand. The state lives in a shared Script so the test keeps
// control after handing the reader to its owner.
class FakeIdleTimeReader final : public IdleTimeReader {
public:
    struct Script {
        qint64 idleMs = 0;
        bool failInitialise = false;
        bool failReading = false;
        int initialisations = 0;
        int readings = 0;
        // While set, initialise() and readings wait until release() (a slow desktop bus).
        std::shared_ptr<QPromise<void>> gate;

        void hold() {
            gate = std::make_shared<QPromise<void>>();
            gate->start();
        }
        void release() {
            if (gate) {
                gate->finish();
                gate.reset();
            }
        }
    };

    explicit FakeIdleTimeReader(std::shared_ptr<Script> script = std::make_shared<Script>())
        : m_script(std::move(script)) {}

    Script& script() { return *m_script; }

    QCoro::Task<void> initialise() override {
        std::shared_ptr<Script> script = m_script;
        ++script->initialisations;
        if (script->gate) {
            QFuture<void> released = script->gate->future();
            co_await released;
        }
        if (script->failInitialise) {
            throw std::runtime_error("no idle-time source: fake refuses");
        }
    }

    QCoro::Task<qint64> idleMilliseconds() override {
        // Only the shared script is used after the wait: this reader may be gone by then.
        std::shared_ptr<Script> script = m_script;
        ++script->readings;
        if (script->gate) {
            QFuture<void> released = script->gate->future();
            co_await released;
        }
        if (script->failReading) {
            throw std::runtime_error("fake reading failed");
        }
        co_return script->idleMs;
    }

private:
    std::shared_ptr<Script> m_script;
};

} // namespace lumetra
