#pragma once

class QWidget;

namespace lumetra {

class ServiceRegistry;
struct ShellServices;

// Builds the home screen from the registry's services and ties it to the sign-in: a sign-in
// that the server no longer accepts ends on this screen as clock-out does.
class HomeScreenFactory final {
public:
    HomeScreenFactory() = delete;

    static QWidget* make(ServiceRegistry& registry, const ShellServices& shell);
};

} // namespace lumetra
