#pragma once

#include <utility>

namespace lumetra::win32 {

// Owns one Win32 handle and gives it back when the scope is left by any way, exceptions
// included. An empty (zero) handle is never released.
template <typename T, auto Release>
class ScopedResource final {
public:
    ScopedResource() = default;
    explicit ScopedResource(T value)
        : m_value(value) {}
    ~ScopedResource() { reset(); }

    ScopedResource(const ScopedResource&) = delete;
    ScopedResource& operator=(const ScopedResource&) = delete;
    ScopedResource(ScopedResource&& other) noexcept
        : m_value(std::exchange(other.m_value, T{})) {}
    ScopedResource& operator=(ScopedResource&& other) noexcept {
        if (this != &other) {
            reset(std::exchange(other.m_value, T{}));
        }
        return *this;
    }

    T get() const { return m_value; }
    explicit operator bool() const { return m_value != T{}; }

    // For the calls that write a new handle through a pointer.
    T* receive() {
        reset();
        return &m_value;
    }

    T release() { return std::exchange(m_value, T{}); }

    void reset(T value = T{}) {
        if (m_value != T{}) {
            Release(m_value);
        }
        m_value = value;
    }

private:
    T m_value{};
};

} // namespace lumetra::win32
