#pragma once

#include "platform/NetworkConnectivity.h"

#include <stdexcept>

namespace lumetra {

class FakeNetworkConnectivity final : public NetworkConnectivity {
public:
    enum class State { Connected, Offline, Failing };

    explicit FakeNetworkConnectivity(State state = State::Connected)
        : m_state(state) {}

    void setState(State state) { m_state = state; }
    int queries() const { return m_queries; }

    bool isConnected() override {
        ++m_queries;
        if (m_state == State::Failing) {
            throw std::runtime_error("connectivity service unavailable");
        }
        return m_state == State::Connected;
    }

private:
    State m_state;
    int m_queries = 0;
};

} // namespace lumetra
