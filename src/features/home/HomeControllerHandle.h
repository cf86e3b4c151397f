#pragma once

#include "HomeController.h"

#include <memory>

namespace lumetra {

// What the screens hold. When the last screen lets go, the controller is disposed; a
// transition still under way may keep the controller itself alive until its writes are done.
class HomeControllerHandle final {
public:
    explicit HomeControllerHandle(std::shared_ptr<HomeController> controller)
        : m_controller(std::move(controller)) {}
    ~HomeControllerHandle() { m_controller->dispose(); }
    Q_DISABLE_COPY_MOVE(HomeControllerHandle)

    HomeController& operator*() const { return *m_controller; }
    HomeController* operator->() const { return m_controller.get(); }
    const std::shared_ptr<HomeController>& controller() const { return m_controller; }

private:
    std::shared_ptr<HomeController> m_controller;
};

} // namespace lumetra
