#pragma once

#include "platform/ActiveWindowService.h"

#include <QFuture>
#include <QPromise>
#include <memory>
#include <qcoro/qcorofuture.h>

namespace lumetra::test {

// Answers what the test put in front; can hold a call until the test lets it go.
class FakeActiveWindowService final : public ActiveWindowService {
public:
    struct Control {
        std::optional<ActiveWindowInfo> front;
        int calls = 0;
        int answered = 0;
        std::shared_ptr<QPromise<void>> gate;

        // Calls from now on wait until release().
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

    // The control outlives the service, so a test can steer it after handing the service over.
    explicit FakeActiveWindowService(std::shared_ptr<Control> control)
        : m_control(std::move(control)) {}

    QCoro::Task<std::optional<ActiveWindowInfo>> getActiveWindow() override {
        std::shared_ptr<Control> control = m_control;
        ++control->calls;
        if (std::shared_ptr<QPromise<void>> gate = control->gate) {
            QFuture<void> released = gate->future();
            co_await released;
        }
        ++control->answered;
        // QCoro 0.8 moves from an lvalue given to co_return: hand it a copy.
        std::optional<ActiveWindowInfo> answer = control->front;
        co_return answer;
    }

private:
    std::shared_ptr<Control> m_control;
};

} // namespace lumetra::test
