#pragma once

#include <functional>
#include <memory>

namespace lumetra {

// A registry entry that lives only while someone uses it: built on the first acquire, disposed
// and destroyed when the last holder lets go, built afresh on the next acquire.
template <class T>
class ScopedEntry final {
public:
    using Builder = std::function<std::unique_ptr<T>()>;
    using Disposer = std::function<void(T&)>;

    ScopedEntry(Builder build, Disposer dispose)
        : m_build(std::move(build))
        , m_dispose(std::move(dispose)) {}

    std::shared_ptr<T> acquire() {
        if (std::shared_ptr<T> alive = m_current.lock()) {
            return alive;
        }
        std::unique_ptr<T> built = m_build();
        std::shared_ptr<T> shared(built.release(), [dispose = m_dispose](T* object) {
            if (dispose) {
                dispose(*object);
            }
            delete object;
        });
        m_current = shared;
        return shared;
    }

    bool isAlive() const { return !m_current.expired(); }

private:
    Builder m_build;
    Disposer m_dispose;
    std::weak_ptr<T> m_current;
};

} // namespace lumetra
